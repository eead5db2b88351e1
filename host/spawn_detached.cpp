// Starting the desktop's programs (xdg-open) without a shell.
#include <spawn.h>
#include <sys/wait.h>

#include "host/open_url.h"

extern char** environ;

namespace xq {

void reapEnded(std::vector<pid_t>& children) {
    // Only our own children: others belong to whoever started them.
    std::erase_if(children, [](pid_t p) { return waitpid(p, nullptr, WNOHANG) != 0; });
}

bool spawnDetached(const std::vector<std::string>& argv, std::vector<pid_t>& children) {
    // The opener outlives the call; the ones that have ended by now are collected so that no
    // zombie lingers.
    reapEnded(children);
    if (argv.empty()) return false;
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    pid_t pid = 0;
    if (posix_spawnp(&pid, args[0], nullptr, nullptr, args.data(), environ) != 0) return false;
    children.push_back(pid);
    return true;
}

}  // namespace xq
