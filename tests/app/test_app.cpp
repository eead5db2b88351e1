// The game's command line and the built binary: scripted runs and the asset check.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <array>
#include <cstdio>
#include <fstream>

#include "app/app.h"
#include "app/game_controller.h"
#include "engine/driver.h"
#include "table/panel_game.h"
#include "tests/support/temp_dir.h"

namespace xqtest {
using namespace xq;
namespace {

namespace fs = std::filesystem;

// A flag without a field of its own, such as --level, is read back through option() by its name
// without the dashes, as text. The second argument of option() is the fallback for a flag that was
// not given.
TEST(AppOptions, ParsesFlagsAndKeepsOtherPairsForScenes) {
    AppOptions o = parseAppOptions(
        {"--scene", "table", "--headless", "--platform", "ios", "--level", "12", "--match", "3"});
    EXPECT_EQ(o.scene, "table");
    EXPECT_TRUE(o.headless);
    EXPECT_EQ(o.platform, "ios");
    EXPECT_EQ(o.option("level"), "12");
    EXPECT_EQ(o.option("match"), "3");
    EXPECT_EQ(o.option("missing", "x"), "x");
    EXPECT_EQ(parseAppOptions({}).platform, "android");
}

TEST(AppOptions, BadUseIsAUsageError) {
    // The second case shows that a flag standing where a value is due is refused and not taken as
    // the value. The others are a missing value, an unknown platform and a word that belongs to no
    // flag.
    for (auto args : std::vector<std::vector<std::string>>{
             {"--scene"}, {"--script", "--headless"}, {"--platform", "pc"}, {"stray"}, {"--level"}})
        EXPECT_THROW(parseAppOptions(args), UsageError) << args[0];
}

TEST(AppOptions, HelpIsAskedWithEitherSpelling) {
    EXPECT_TRUE(parseAppOptions({"--help"}).help);
    EXPECT_TRUE(parseAppOptions({"--scene", "home", "-h"}).help);
    EXPECT_FALSE(parseAppOptions({"--headless"}).help);
}

// Levels run from 0 to 100 and matches from 1 to 4. The text must be the plain decimal form:
// "0100" is refused although its value would be in range, and so is "7x" although it begins with a
// digit.
TEST(AppOptions, ShortcutGamesTakeOnlyLevelsAndRoomsThatExist) {
    struct Case {
        const char* flag;
        const char* value;
        bool ok;
    };
    for (auto c : std::vector<Case>{{"--level", "0", true},
                                    {"--level", "1", true},
                                    {"--level", "100", true},
                                    {"--level", "101", false},
                                    {"--level", "-1", false},
                                    {"--level", "abc", false},
                                    {"--level", "7x", false},
                                    {"--level", "", false},
                                    {"--level", "0100", false},
                                    {"--match", "1", true},
                                    {"--match", "4", true},
                                    {"--match", "0", false},
                                    {"--match", "5", false},
                                    {"--match", "two", false}}) {
        std::vector<std::string> args{c.flag, c.value};
        if (c.ok)
            EXPECT_NO_THROW(parseAppOptions(args)) << c.flag << " " << c.value;
        else
            EXPECT_THROW(parseAppOptions(args), UsageError) << c.flag << " " << c.value;
    }
}

// The editor saves canju0 into the user data folder; a later run with --level 0 plays it.
TEST(LevelZero, PlaysTheLevelTheEditorSaved) {
    TempDir data{"xq-level0"};
    fs::create_directories(fs::path(data) / "Resources");
    // The level file begins with an empty state list, so the three pieces counted at the end come
    // from the editor's save and not from this text.
    std::ofstream(fs::path(data) / "Resources" / "canju0.json") << R"({"state":[]})";
    // Each call builds a new engine on the same folder. The options are captured by value, so the
    // setup function keeps its own copy after this lambda returns.
    auto run = [&](const std::vector<std::string>& args, const std::string& scene) {
        DriverOptions o;
        o.config.assetsDir = XQ_ASSETS_DIR;
        o.config.userDataDir = data.path();
        // Keeps the run on the folder named above, which is what carries the level from the editor
        // to the game.
        o.temporaryUserData = false;
        AppOptions options = parseAppOptions(args);
        o.setup = [options](Engine& e) { RegisterScenes(e, options); };
        o.scene = scene;
        auto d = std::make_unique<Driver>(std::move(o));
        d->frames(2);
        return d;
    };
    {
        // The inner scope destroys the editor's driver before the game starts, so the level can
        // reach the second run only through the file.
        auto d = run({}, "editor");
        // Tray pieces 5 (red general), 21 (black general), 1 (red chariot).
        for (auto [piece, square] : {std::pair{"content/red/5", "3 9"},
                                     {"content/black/21", "4 0"},
                                     {"content/red/1", "0 1"}}) {
            // Two taps place a piece: the first picks it in the tray, the second names the square
            // by column and row. The square "0 1" is the one read back below as {0, 1}.
            ASSERT_TRUE(d->tap(std::string("editor/") + piece));
            ASSERT_TRUE(d->tap(std::string("editor/content/board/") + square));
        }
        ASSERT_TRUE(d->tap("editor/content/buttons/save"));
    }
    auto d = run({"--level", "0"}, "game");
    Node* g = d->find("game");
    ASSERT_TRUE(g);
    PanelGame* game = g->getBehaviour<PanelGame>();
    EXPECT_EQ(game->model().pieceCount(), 3);
    EXPECT_EQ(game->model().at({0, 1}).name, XQ::ChessName::CHE);
    EXPECT_EQ(game->model().at({4, 0}).color, XQ::Player::BLACK);
}

struct Result {
    // The exit code, or -1 if the command could not be started or did not end by a normal exit.
    int code;
    std::string out;
};

// Runs build/xiangqi with args from the folder cwd on a user data folder of its own, stderr
// folded into the output.
Result xiangqi(const std::string& args, const std::string& cwd = XQ_BUILD_DIR,
               const std::string& env = "") {
    // Lives until the function returns, and pclose has waited for the command by then, so the
    // folder outlasts the run that uses it.
    TempDir data{"xq-binary-data"};
    // env is pasted directly before the next shell assignment, so a non-empty value must end with
    // a space. The paths stand in single quotes and so must not contain one; args goes in
    // unquoted, to be split by the shell.
    std::string cmd = "cd '" + cwd + "' && " + env + "SDL_AUDIODRIVER=dummy XIANGQI_DATA_DIR='" +
                      data.path() + "' '" + std::string(XQ_BUILD_DIR) + "/xiangqi' " + args +
                      " 2>&1";
    Result r{-1, ""};
    FILE* p = popen(cmd.c_str(), "r");
    if (!p) return r;
    std::array<char, 4096> buf;
    while (size_t n = fread(buf.data(), 1, buf.size(), p)) r.out.append(buf.data(), n);
    int status = pclose(p);
    // pclose gives a wait status, not the exit code, which can be taken from it only after a
    // normal exit.
    r.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return r;
}

TEST(XiangqiBinary, DemoScriptPassesHeadless) {
    fs::path shots = fs::path(XQ_BUILD_DIR) / "screenshots";
    // A picture left by an earlier run would let the check below pass without a new one being
    // written.
    fs::remove(shots / "script_demo_board.png");
    // An empty folder as the working directory: whatever the run writes by a relative path from
    // there would show up in it.
    TempDir elsewhere{"xq-script-cwd"};
    Result r =
        xiangqi("--scene demo --script '" + std::string(XQ_TEST_DATA_DIR) + "/scripts/demo.txt'",
                elsewhere.path());
    EXPECT_EQ(r.code, 0) << r.out;
    EXPECT_NE(r.out.find("tap demo/dialog/Content/sure"), std::string::npos) << r.out;
    EXPECT_TRUE(fs::is_regular_file(shots / "script_demo_board.png"))
        << "relative screenshots land beside the executable";
    EXPECT_TRUE(fs::is_empty(elsewhere.path())) << "and not where the run was started";
}

// Two kinds of failure are told apart by the exit code: 1 for a script whose step does not hold, 2
// for a command line that cannot be used, which includes a script file that does not exist.
TEST(XiangqiBinary, FailingScriptExitsNonZeroNamingTheStep) {
    TempDir tmp{"xq-failing-script"};
    fs::path f = fs::path(tmp) / "failing.txt";
    // The second line is the one that fails, because the dialog is visible when the scene opens;
    // the ":2:" in the expected message is that line's number.
    std::ofstream(f) << "scene demo\nexpect demo/dialog hidden\nback\n";
    Result r = xiangqi("--script '" + f.string() + "'");
    EXPECT_EQ(r.code, 1);
    EXPECT_NE(r.out.find(":2: expect demo/dialog hidden: \"demo/dialog\" is visible"),
              std::string::npos)
        << r.out;
    EXPECT_EQ(xiangqi("--script /no/such/file").code, 2);
    EXPECT_EQ(xiangqi("--bogus").code, 2);
    for (const char* bad : {"--level abc", "--level 101", "--level -1", "--match 9"}) {
        Result r = xiangqi(bad);
        EXPECT_EQ(r.code, 2) << bad;
        EXPECT_NE(r.out.find("usage: xiangqi"), std::string::npos) << r.out;
    }
}

TEST(XiangqiBinary, HelpPrintsTheUsageNamingEveryFlagAndSucceeds) {
    for (const char* args : {"--help", "-h", "--headless --help"}) {
        Result r = xiangqi(args);
        EXPECT_EQ(r.code, 0) << args << "\n" << r.out;
        for (const char* flag : {"--scene", "--level", "--match", "--headless", "--script",
                                 "--platform", "--check-assets", "--help"})
            EXPECT_NE(r.out.find(flag), std::string::npos) << flag << " missing from\n" << r.out;
        // rfind with position 0 matches only at the very start, so nothing, not even a line on
        // stderr, may come before the usage text.
        EXPECT_EQ(r.out.rfind("usage: xiangqi", 0), 0u) << r.out;
    }
}

TEST(XiangqiBinary, CheckAssetsFindsEveryNameInTheShippedBook) {
    Result r = xiangqi("--check-assets");
    EXPECT_EQ(r.code, 0) << r.out;
    EXPECT_NE(r.out.find("all present"), std::string::npos) << r.out;
}

TEST(AssetCheck, ReportsNamesTheBookLacks) {
    TempDir tmp{"xq-asset-check"};
    fs::path dir = tmp;
    // The template puts names in each form the scan has to read: a sprite as a plain string and as
    // an object with a name, sounds and a template as behaviour fields, a list of frames, and a
    // sprite on a child node. "board" and "button" exist in the shipped assets; the "nope_" names
    // do not.
    std::ofstream(dir / "t.json") << R"({"name": "t", "sprite": "board",
        "behaviours": [{"type": "X", "sound": "button", "openSound": "nope_sound",
                        "template": "nope_template"},
                       {"type": "FrameAnimation", "frames": ["board", "nope_frame"]}],
        "children": [{"name": "c", "sprite": {"name": "nope_sprite", "mode": "sliced"}}]})";
    AssetNames used = namesInTemplates(dir);
    AssetNames missing = missingAssets(XQ_ASSETS_DIR, used);
    // "board" is used twice but appears once, since the names are kept as a set. It then drops out
    // of the missing sprites because the book has it.
    EXPECT_EQ(used.sprites, (std::set<std::string>{"board", "nope_frame", "nope_sprite"}));
    EXPECT_EQ(missing.sprites, (std::set<std::string>{"nope_frame", "nope_sprite"}));
    EXPECT_EQ(missing.sounds, (std::set<std::string>{"nope_sound"}));
    EXPECT_EQ(missing.templates, (std::set<std::string>{"nope_template"}));
}

// A node with a tap handler needs a size that is not empty and not smaller than its sprite: 72x72
// is refused for the 84x84 sprite, 100x100 is accepted. A sliced sprite may be larger than the
// node, a screen-wide node needs no size, and a node without a tap handler is not checked.
TEST(AssetCheck, RefusesAPressableNodeWhoseTapAreaDoesNotCoverItsSprite) {
    TempDir tmp{"xq-tap-areas"};
    fs::path dir = tmp;
    // "close" is 84 x 84 px in the shipped book.
    struct Case {
        const char* node;
        const char* why;  // "" = accepted
    } cases[] = {
        {R"({"name": "x", "sprite": "close", "tap": "onClose"})", "empty tap area"},
        {R"({"name": "x", "sprite": "close", "size": [0, 84], "tap": "onClose"})",
         "empty tap area"},
        {R"({"name": "x", "sprite": "close", "size": [72, 72], "tap": "onClose"})",
         "tap area 72x72 smaller than its sprite \"close\" (84x84)"},
        {R"({"name": "x", "tap": "onClose"})", "empty tap area"},
        {R"({"name": "x", "sprite": "close", "size": [100, 100], "tap": "onClose"})", ""},
        {R"({"name": "x", "sprite": {"name": "close", "mode": "sliced"}, "size": [40, 40],
             "tap": "onClose"})",
         ""},
        {R"({"name": "x", "screenWide": true, "tap": "onTouch"})", ""},
        {R"({"name": "x", "sprite": "close"})", ""},
    };
    for (const auto& c : cases) {
        // Each case overwrites the same file, so the folder holds one template at a time and a
        // refused case must give exactly one fault.
        std::ofstream(dir / "dialog.json")
            << R"({"name": "dialog", "children": [{"name": "Content", "children": [)" << c.node
            << "]}]}";
        auto faults = tapAreaFaults(dir, fs::path(XQ_ASSETS_DIR) / "sprites");
        if (!*c.why) {
            // The streamed message is evaluated only when the check fails, so faults[0] is not
            // touched while the list is empty.
            EXPECT_TRUE(faults.empty()) << c.node << ": " << faults[0].why;
            continue;
        }
        ASSERT_EQ(faults.size(), 1u) << c.node;
        EXPECT_EQ(faults[0].templateName, "dialog");
        EXPECT_EQ(faults[0].path, "dialog/Content/x");
        // Compares only the beginning of the reason, so the message may go on after the expected
        // words.
        EXPECT_EQ(faults[0].why.rfind(c.why, 0), 0u) << faults[0].why;
    }
}

TEST(XiangqiBinary, CheckAssetsNamesATemplateWithAnEmptyTapArea) {
    TempDir tmp{"xq-tap-assets"};
    fs::path assets = tmp;
    // The shipped assets with templates of our own: the rest by link.
    for (auto& e : fs::directory_iterator(XQ_ASSETS_DIR))
        if (e.path().filename() == "templates")
            fs::copy(e.path(), assets / "templates", fs::copy_options::recursive);
        else
            fs::create_symlink(e.path(), assets / e.path().filename());
    // Overwrites a real copy: the templates folder was copied and not linked, so this write cannot
    // reach the shipped file.
    std::ofstream(assets / "templates" / "PanelTools.json")
        << R"({"name": "PanelTools", "children": [{"name": "close", "sprite": "close",
                                                   "tap": "onButtonClose"}]})";
    Result r =
        xiangqi("--check-assets", XQ_BUILD_DIR, "XIANGQI_ASSETS_DIR='" + assets.string() + "' ");
    EXPECT_EQ(r.code, 1) << r.out;
    // The line names the template, then the node's path, then the reason. The sprite's node has no
    // size, hence the empty tap area.
    EXPECT_NE(r.out.find("tap area: PanelTools: PanelTools/close: empty tap area"),
              std::string::npos)
        << r.out;
}

TEST(LoadingBar, WidthFollowsProgressAndIsFullAtTwo) {
    struct Case {
        // Progress runs from 0 to 2, and the width is 30 + 269 * p: 1.6 gives 30 + 430.4 = 460.4,
        // and 2 gives 568. Beyond 2 the width stays at 568.
        float p, width;
    } cases[] = {{0, 30}, {0.5f, 164.5f}, {1, 299}, {1.6f, 460.4f}, {2, 568}, {2.5f, 568}};
    for (const auto& c : cases) EXPECT_FLOAT_EQ(GameController::BarWidth(c.p), c.width) << c.p;
}

}  // namespace
}  // namespace xqtest
