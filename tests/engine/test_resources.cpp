/*
 * Checks how Resources turns a bare name into a file's text, with a user's copy winning over the
 * shipped one and unusable names giving no value.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "engine/resources.h"
#include "tests/support/temp_dir.h"

namespace xqtest {
using namespace xq;
namespace {

namespace fs = std::filesystem;

// The temporary stream closes at the end of its statement, so the text is on disk before the next
// read.
void write(const fs::path& f, const std::string& text) {
    fs::create_directories(f.parent_path());
    std::ofstream(f) << text;
}

TEST(Resources, UserDataOverridesShippedFile) {
    TempDir tmp{"xq-resources"};
    fs::path root = tmp;
    write(root / "assets/canju0.json", "shipped");
    write(root / "assets/text.txt", "home,game");
    write(root / "assets/names", "plain");
    Resources r(root / "assets", root / "user");
    EXPECT_EQ(r.text("canju0"), "shipped");
    // Written after r has already read the shipped text, so a first answer that was kept would
    // fail below.
    write(root / "user/Resources/canju0.json", "edited");
    struct Case {
        const char* name;
        std::optional<std::string> want;
    } cases[] = {{"canju0", "edited"},
                 {"text", "home,game"},
                 {"names", "plain"},
                 {"missing", std::nullopt},
                 {"../user/Resources/canju0", std::nullopt},
                 {"/etc/hostname", std::nullopt},
                 {"", std::nullopt}};
    // The "../user" name points at a file that does exist, so its nullopt shows a refusal and not
    // a mere miss.
    for (auto& c : cases) EXPECT_EQ(r.text(c.name), c.want) << c.name;
}

}  // namespace
}  // namespace xqtest
