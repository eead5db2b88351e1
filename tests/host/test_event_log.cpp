// The analytics event log stays bounded: past its size it moves aside (one older file kept)
// and the newest lines are always there.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "host/event_log.h"
#include "tests/support/temp_dir.h"

namespace xqtest {
using namespace xq;
namespace {

namespace fs = std::filesystem;

std::vector<std::string> lines(const fs::path& f) {
    std::ifstream in(f);
    std::vector<std::string> out;
    for (std::string l; std::getline(in, l);) out.push_back(l);
    return out;
}

TEST(EventLog, MovesAsidePastItsSizeKeepingTheNewestLines) {
    TempDir dir;
    const fs::path file = dir.file("logs/analytics.log"), older = dir.file("logs/analytics.log.1");
    constexpr uintmax_t kBound = 100;
    const auto line = [](int i) { return "event " + std::to_string(100 + i); };  // 10 bytes + \n
    {
        EventLog log(file, kBound);
        ASSERT_TRUE(log.ok());
        for (int i = 0; i < 20; ++i) log.write(line(i));
    }
    // Reopened, it goes on where it was.
    EventLog log(file, kBound);
    for (int i = 20; i < 40; ++i) log.write(line(i));
    for (const fs::path& f : {file, older})
        EXPECT_LT(fs::file_size(f), kBound + 11) << f << " is bounded";
    std::vector<std::string> kept = lines(older), now = lines(file);
    ASSERT_FALSE(kept.empty());
    kept.insert(kept.end(), now.begin(), now.end());
    EXPECT_EQ(kept.back(), line(39)) << "the newest line is kept";
    for (size_t i = 1; i < kept.size(); ++i)
        EXPECT_EQ(kept[i], line(39 - static_cast<int>(kept.size() - 1 - i))) << "in order, no gap";
    EXPECT_GE(kept.size(), kBound / 11) << "at least a bound's worth of the latest lines";
}

TEST(EventLog, AnUnwritableFileIsReportedAndWritesNothing) {
    TempDir dir;
    std::ofstream(dir.file("taken")) << "a file, not a folder";
    EventLog log(dir.file("taken/analytics.log"), 100);
    EXPECT_FALSE(log.ok());
    log.write("lost");  // no crash, no file
    EXPECT_FALSE(fs::exists(dir.file("taken/analytics.log")));
}

}  // namespace
}  // namespace xqtest
