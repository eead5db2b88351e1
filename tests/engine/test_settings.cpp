/*
 * Checks which source wins when defaults, a JSON file, the environment and direct sets give the
 * same setting, and how a missing or malformed file is treated. The fixture writes its files into
 * a temporary folder and collects log lines, so a test can tell a silent load from a reported one.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "engine/log.h"
#include "engine/settings.h"
#include "tests/support/temp_dir.h"

namespace xqtest {
using namespace xq;
namespace {

namespace fs = std::filesystem;

class SettingsFile : public ::testing::Test {
protected:
    SettingsFile() {
        setLogSink([this](LogLevel, const std::string& line) { logged_.push_back(line); });
    }
    // The sink's lambda holds this, so it is replaced here, before logged_ is destroyed.
    ~SettingsFile() override { setLogSink({}); }
    fs::path write(const std::string& text) {
        fs::path f = dir_ / "xiangqi.json";
        std::ofstream(f) << text;
        return f;
    }
    TempDir tmp_{"xq-settings"};
    // Members initialise in declaration order, so tmp_ has to stay above dir_.
    fs::path dir_ = tmp_;
    std::vector<std::string> logged_;
};

TEST_F(SettingsFile, OverridesBeatTheEnvironmentWhichBeatsTheFile) {
    Settings s({{"server_url", "http://default"}, {"platform", "android"}, {"rate", "5"}});
    EXPECT_TRUE(s.loadFile(write(R"({"server_url":"http://file","platform":"ios","rate":7})")));
    std::string a = "XIANGQI_SERVER_URL=http://env", b = "XIANGQI_PLATFORM=editor", c = "OTHER=1";
    char* env[] = {a.data(), b.data(), c.data(), nullptr};
    s.loadEnvironment(env);
    // platform goes from android to ios to editor and back to android, so only this call can
    // explain the final value.
    s.set("platform", "android");
    EXPECT_EQ(s.get("server_url"), "http://env");
    EXPECT_EQ(s.get("platform"), "android");
    EXPECT_EQ(s.getInt("rate", 0), 7);
    EXPECT_EQ(s.get("missing", "fallback"), "fallback");
    EXPECT_FALSE(s.find("other"));
    EXPECT_EQ(Settings::environmentName("default_avatar_url"), "XIANGQI_DEFAULT_AVATAR_URL");
}

TEST_F(SettingsFile, AMissingFileIsNoError) {
    Settings s(Settings::Values{{"server_url", "http://default"}});
    EXPECT_TRUE(s.loadFile(dir_ / "nothing.json"));
    EXPECT_EQ(s.get("server_url"), "http://default");
    EXPECT_TRUE(logged_.empty());
}

TEST_F(SettingsFile, ABadFileLogsAndKeepsTheDefaults) {
    for (const char* text : {"{\"server_url\": \"http://half", "[1,2]", R"({"server_url":{}})"}) {
        // Emptied for each text, so the count of one below belongs to this load alone.
        logged_.clear();
        Settings s(Settings::Values{{"server_url", "http://default"}});
        EXPECT_FALSE(s.loadFile(write(text))) << text;
        EXPECT_EQ(s.get("server_url"), "http://default") << text;
        ASSERT_EQ(logged_.size(), 1u) << text;
        EXPECT_NE(logged_[0].find("xiangqi.json"), std::string::npos);
    }
}

TEST_F(SettingsFile, TheFileLivesInTheUserConfigFolder) {
    const char* old = std::getenv("XDG_CONFIG_HOME");
    // Copied because setenv may invalidate the pointer that getenv returned.
    std::string saved = old ? old : "";
    setenv("XDG_CONFIG_HOME", dir_.c_str(), 1);
    EXPECT_EQ(Settings::defaultFile(), dir_ / "xiangqi" / "xiangqi.json");
    if (old)
        setenv("XDG_CONFIG_HOME", saved.c_str(), 1);
    else
        unsetenv("XDG_CONFIG_HOME");
}

}  // namespace
}  // namespace xqtest
