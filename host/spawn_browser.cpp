// In a browser there are no programs to start: the one the host starts, the opener of a web
// address ("xdg-open URL"), is the page's own window.open, in a new tab that cannot reach ours.
#include <emscripten/emscripten.h>

#include "host/open_url.h"

namespace xq {

void reapEnded(std::vector<pid_t>&) {}

bool spawnDetached(const std::vector<std::string>& argv, std::vector<pid_t>&) {
    if (argv.size() != 2 || argv[0] != "xdg-open" || !isWebAddress(argv[1])) return false;
    // With noopener the browser tells nothing back, not even whether a blocker stopped it.
    EM_ASM({ window.open(UTF8ToString($0), "_blank", "noopener"); }, argv[1].c_str());
    return true;
}

}  // namespace xq
