// The native configuration reader on any text, as the first configuration and as a retry:
// accepted or refused as a whole, never an exception or a crash; a refused one changes no
// switch.
#include <cstdint>
#include <cstdlib>
#include <tuple>

#include "engine/log.h"
#include "host/ad_controller.h"

namespace {

auto switches(const xq::AdController& a) {
    return std::make_tuple(a.IsShowSplash, a.ShowVideoSave, a.IsShowVideo, a.IsShowHint,
                           a.IsVideoPen, a.IsVideoCanvas, a.IsVideoNormal, a.IsVideoMenu,
                           a.ShowFullVideoSave, a.RepeatFullVideoCountMax, a.IsShowFullVideo);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    xq::setLogSink([](xq::LogLevel, const std::string&) {});
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    xq::AdController ads;
    auto before = switches(ads);
    if (!ads.LoadJson(text) && switches(ads) != before) std::abort();
    before = switches(ads);
    const bool splash = ads.IsShowSplash;
    if (!ads.RetryJson(text) && switches(ads) != before) std::abort();
    if (ads.IsShowSplash != splash) std::abort();  // a retry leaves the splash switch alone
    return 0;
}
