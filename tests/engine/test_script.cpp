// Scripted runs on the engine's test templates: each step kind, and failures that stop the run
// with the line and the reason.
#include <sstream>

#include "engine/script.h"
#include "tests/engine/engine_fixture.h"

namespace xqtest {
using namespace xq;
namespace {

struct ScriptRun {
    int code;
    std::string out, err;
};

// Each script gets a new driver, so no scene or node carries over between cases. The script is
// read from memory, and "t.txt" is only the name that messages put before the line number.
ScriptRun run(const std::string& script) {
    DriverOptions o = xqtest::testOptions([](Engine& e) {
        // These two names are the only scenes registered here for scripts, so a case that needs an
        // unknown scene can use any other name.
        e.scenes().add("board", "engine_board");
        e.scenes().add("a", "engine_scene_a");
    });
    o.realTimeGrace = false;  // nothing here answers in real time
    Driver d(std::move(o));
    std::istringstream in(script);
    std::ostringstream out, err;
    int code = runScript(d, in, "t.txt", XQ_BUILD_DIR, out, err);
    return {code, out.str(), err.str()};
}

TEST(Script, EveryStepKindPassesOnAMatchingTree) {
    ScriptRun r =
        run("# comment\n"
            "scene board\n"
            "expect board/content/players/red text=红\n"
            "expect board/content/players/red sprite=mask\n"
            "expect board/content/players/black hidden\n"
            "wait-until board/content visible\n"
            "tap board/content/players/red\n"
            "advance 0.25\n"
            "back\n"
            "\n"
            "scene a\n"
            "wait-until sceneA/label text=A\n"
            "expect board hidden\n"
            "open engine_bar\n"
            "expect bar/fill visible\n");
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(r.err, "");
    EXPECT_NE(r.out.find("t.txt:2: scene board"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("t.txt:13: expect board hidden"), std::string::npos) << r.out;
}

TEST(Script, FirstFailingStepStopsTheRunAndNamesItsLine) {
    struct Case {
        std::string script, error;
    } cases[] = {
        {"scene nowhere\n", "t.txt:1: scene nowhere: no scene named"},
        {"scene board\nexpect board/content/players/red text=黑\n", "t.txt:2:"},
        {"scene board\nexpect board/none visible\n", "does not exist"},
        {"scene board\ntap board/content/players/black\n", "did not reach"},
        {"scene board\nwait-until board/content hidden\n", "after 10 s"},
        {"scene board\nadvance soon\n", "advance needs seconds"},
        {"scene board\nexpect board sizeable\n", "expect needs"},
        {"scene board\nwait-until board sprite=mask\n", "wait-until needs"},
        {"jump board\n", "unknown step \"jump\""},
        {"back now\n", "back takes nothing"},
        {"open engine_nowhere\n", "cannot open \"engine_nowhere\""},
    };
    for (auto& c : cases) {
        // The added step must never run. Steps are echoed to out, so its absence there proves the
        // stop; each script has to end in a newline, or this text would join its last step.
        ScriptRun r = run(c.script + "expect never/reached visible\n");
        EXPECT_EQ(r.code, 1) << c.script;
        // The error is matched as a part of the output, so a case can pin just the line number, as
        // "t.txt:2:" does, or just the reason.
        EXPECT_NE(r.err.find(c.error), std::string::npos) << c.script << " -> " << r.err;
        EXPECT_EQ(r.out.find("never/reached"), std::string::npos) << "ran past the failure";
    }
}

}  // namespace
}  // namespace xqtest
