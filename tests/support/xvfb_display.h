// A display for window tests: the one in DISPLAY, else a private Xvfb started on a free display
// number (Xvfb picks it and reports it through -displayfd) and stopped when the process ends.
#pragma once

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif

namespace xqtest {

// A window loads libdbus and the GL driver, which keep (or unload with) allocations for the
// life of the process: not leaks of ours, so the leak checker skips what is allocated while
// this lives.
struct WindowSetup {
#if defined(__SANITIZE_ADDRESS__)
    WindowSetup() {
        __lsan_disable();
    }
    ~WindowSetup() {
        __lsan_enable();
    }
#else
    WindowSetup() = default;
#endif
    WindowSetup(const WindowSetup&) = delete;
    WindowSetup& operator=(const WindowSetup&) = delete;
};

class XvfbDisplay {
public:
    // True when a display is there to use; false when none is and Xvfb cannot be started.
    static bool ensure() {
        static XvfbDisplay display;
        return display.ok_;
    }

private:
    XvfbDisplay() {
        if (const char* d = std::getenv("DISPLAY"); d && *d) {
            ok_ = true;
            return;
        }
        int fds[2];
        if (pipe(fds) != 0) return;
        pid_ = fork();
        if (pid_ == 0) {
            close(fds[0]);
            std::string fd = std::to_string(fds[1]);
            execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1280x1024x24",
                   "-nolisten", "tcp", static_cast<char*>(nullptr));
            _exit(127);
        }
        close(fds[1]);
        if (pid_ < 0) {
            close(fds[0]);
            return;
        }
        // Xvfb writes the display number once it accepts clients; EOF means it died.
        std::string number;
        char c;
        while (read(fds[0], &c, 1) == 1 && c != '\n') number += c;
        close(fds[0]);
        if (number.empty()) return;
        setenv("DISPLAY", (":" + number).c_str(), 1);
        ok_ = true;
    }
    ~XvfbDisplay() {
        if (pid_ <= 0) return;
        kill(pid_, SIGTERM);
        waitpid(pid_, nullptr, 0);
    }

    pid_t pid_ = -1;
    bool ok_ = false;
};

}  // namespace xqtest
