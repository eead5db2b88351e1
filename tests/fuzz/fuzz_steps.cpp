// The move record reader on any text: steps or a StepError, never an exception or a crash; a
// step it accepts lies on the board and writes back to the same step.
#include <cstdint>
#include <cstdlib>

#include "rules/board.h"
#include "rules/steps.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string_view text(reinterpret_cast<const char*>(data), size);
    for (const std::string& step : XQ::SplitSteps(text)) {
        XQ::Player colour;
        XQ::BoardCoordMove m;
        if (XQ::ParseStep(step, colour, m)) continue;
        if (!XQ::OnBoard(m.state_old) || !XQ::OnBoard(m.state_new)) std::abort();
        XQ::Player again;
        XQ::BoardCoordMove back;
        if (XQ::ParseStep(XQ::WriteStep(colour, m), again, back) || again != colour || !(back == m))
            std::abort();
    }
    return 0;
}
