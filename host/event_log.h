// An append-only log of lines, one file that rotates at a size: a line that takes the file
// past its bound moves it to "<file>.1" (replacing the one before) and the next line starts a
// new file, so the two together stay near twice the bound, and the newest lines are always kept.
#pragma once

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>

namespace xq {

class EventLog {
public:
    EventLog() = default;
    // Appends to file (its folder made); false from ok() when it cannot be written.
    EventLog(std::filesystem::path file, uintmax_t maxBytes);
    bool ok() const { return static_cast<bool>(out_); }
    // Writes line and a newline, flushed (a crash loses nothing written).
    void write(const std::string& line);
    const std::filesystem::path& file() const { return file_; }

private:
    std::filesystem::path file_;
    uintmax_t max_ = 0;
    std::ofstream out_;
};

}  // namespace xq
