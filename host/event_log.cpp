#include "host/event_log.h"

namespace xq {

namespace fs = std::filesystem;

EventLog::EventLog(fs::path file, uintmax_t maxBytes) : file_(std::move(file)), max_(maxBytes) {
    std::error_code ec;
    if (file_.has_parent_path()) fs::create_directories(file_.parent_path(), ec);
    out_.open(file_, std::ios::app);
}

void EventLog::write(const std::string& line) {
    if (!out_) return;
    out_ << line << '\n';
    out_.flush();
    if (static_cast<uintmax_t>(out_.tellp()) < max_) return;
    out_.close();
    fs::path older = file_;
    older += ".1";
    std::error_code ec;
    fs::rename(file_, older, ec);
    out_.open(file_, ec ? std::ios::app : std::ios::trunc);
}

}  // namespace xq
