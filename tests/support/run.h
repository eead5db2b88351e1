// Runs a command of the build and captures what it prints, for tests of executables.
#pragma once

#include <sys/wait.h>

#include <array>
#include <cstdio>
#include <string>

namespace xqtest {

struct RunResult {
    int code = -1;
    std::string out;
};

// Runs `command` through the shell with stderr discarded; arguments must be quoted by the caller.
inline RunResult RunCommand(const std::string& command) {
    RunResult r;
    FILE* pipe = popen((command + " 2>/dev/null").c_str(), "r");
    if (!pipe) return r;
    std::array<char, 4096> buf;
    size_t n;
    while ((n = fread(buf.data(), 1, buf.size(), pipe)) > 0) r.out.append(buf.data(), n);
    int status = pclose(pipe);
    r.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return r;
}

inline std::string Cli() {
    return std::string(XQ_BUILD_DIR) + "/xiangqi-cli";
}

}  // namespace xqtest
