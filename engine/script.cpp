/*
 * Plays a text script against a Driver, one line at a time. Each line is trimmed, split into a
 * command, one argument and the rest, then handed to the matching Driver call. A step that fails
 * is reported through one helper whose result ends the run, so later lines are not read. Waiting
 * and expecting share the same node check, which returns a reason instead of a flag so that the
 * message can say what was found.
 */
#include "engine/script.h"

#include <cmath>
#include <istream>
#include <ostream>
#include <sstream>

namespace xq {

namespace {

// In seconds of engine time. The "after 10 s" in the failure message is written out separately, so
// the two change together.
constexpr double kWaitLimit = 10.0;

// A blank string has no first character to find and gives "". Otherwise both ends are inclusive,
// hence the + 1: "  tap a " has a = 2, b = 6 and yields five characters. "\r" is cut so that
// scripts with CRLF line ends work.
std::string trim(const std::string& s) {
    size_t a = s.find_first_not_of(" \t\r"), b = s.find_last_not_of(" \t\r");
    return a == std::string::npos ? "" : s.substr(a, b - a + 1);
}

// Empty when the node at path meets cond, else why not.
std::string check(Driver& d, const std::string& path, const std::string& cond) {
    // Looked up again on each call, so a wait notices nodes that appear or go while it runs.
    Node* n = d.find(path);
    bool visible = n && n->activeInHierarchy();
    if (cond == "visible") return visible ? "" : (n ? "is inactive" : "does not exist");
    // A missing node counts as hidden, so this test must come before the one that rejects missing
    // nodes.
    if (cond == "hidden") return visible ? "is visible" : "";
    if (!n) return "does not exist";
    auto want = [&](const char* key) { return cond.substr(std::string(key).size()); };
    if (cond.rfind("text=", 0) == 0) {
        // A node without a text reads as "", so a bare "text=" matches it.
        std::string got = n->text() ? n->text()->value : "";
        return got == want("text=") ? "" : "has text \"" + got + "\"";
    }
    if (cond.rfind("sprite=", 0) == 0) {
        std::string got = n->sprite() ? n->sprite()->name : "";
        return got == want("sprite=") ? "" : "has sprite \"" + got + "\"";
    }
    return "?";
}

// Run before check(), which answers an unknown condition with "?" and would leave a wait running
// to its limit.
bool knownCondition(const std::string& c, bool allowSprite) {
    return c == "visible" || c == "hidden" || c.rfind("text=", 0) == 0 ||
           (allowSprite && c.rfind("sprite=", 0) == 0);
}

}  // namespace

int runScript(Driver& d, std::istream& in, const std::string& name,
              const std::filesystem::path& outputDir, std::ostream& out, std::ostream& err) {
    std::string raw;
    int lineNo = 0;
    // Returns 1 so that a step can report and leave runScript in one statement.
    auto fail = [&](const std::string& line, const std::string& why) {
        err << name << ":" << lineNo << ": " << line << ": " << why << "\n";
        return 1;
    };
    while (std::getline(in, raw)) {
        ++lineNo;
        std::string line = trim(raw);
        if (line.empty() || line[0] == '#') continue;
        // Flushed so that the step's line is already out if the step itself brings the program
        // down.
        out << name << ":" << lineNo << ": " << line << "\n" << std::flush;
        std::istringstream words(line);
        std::string cmd, arg;
        words >> cmd >> std::ws;
        // A path with spaces (the board's "4 9") is written in double quotes.
        if (words.peek() == '"') {
            words.get();
            std::getline(words, arg, '"');
        } else {
            words >> arg;
        }
        // What follows the argument, inner spaces kept: in expect a/b text=Game over, the
        // condition is "text=Game over".
        std::string rest;
        std::getline(words, rest);
        rest = trim(rest);
        if (cmd == "back") {
            if (!arg.empty()) return fail(line, "back takes nothing");
            d.back();
        } else if (arg.empty()) {
            // Comes before the command names are compared, so the branches below can rely on a
            // non-empty arg.
            return fail(line, "unknown or incomplete step");
        } else if (cmd == "scene") {
            if (!d.loadScene(arg)) return fail(line, "no scene named \"" + arg + "\"");
        } else if (cmd == "open") {
            try {
                d.engine().templates().instantiate(arg);
            } catch (const TemplateError& e) {
                return fail(line, std::string("cannot open \"") + arg + "\": " + e.what());
            }
            d.frames(1);
        } else if (cmd == "tap") {
            if (!d.tap(arg)) return fail(line, "the tap did not reach \"" + arg + "\"");
        } else if (cmd == "advance") {
            double s = 0;
            try {
                size_t used = 0;
                s = std::stod(arg, &used);
                // stod stops at the first character it cannot use: "5x" gives 5 with used = 1 of
                // 2, and is refused. The throw shares the handler of stod's own errors.
                if (used != arg.size() || s < 0 || s > 3600) throw std::invalid_argument(arg);
            } catch (const std::exception&) {
                return fail(line, "advance needs seconds (0 to 3600)");
            }
            d.advance(s);
        } else if (cmd == "drag" || cmd == "wheel") {
            std::istringstream nums(rest);
            float a = 0, b = 0;
            bool ok = static_cast<bool>(nums >> a) && std::isfinite(a);
            if (cmd == "drag") ok = ok && static_cast<bool>(nums >> b) && std::isfinite(b);
            // Nothing but blanks may follow the numbers, so a wheel step with two of them fails.
            if (!ok || !(nums >> std::ws).eof())
                return fail(line, cmd == "drag" ? "drag needs PATH DX DY" : "wheel needs PATH N");
            bool reached = cmd == "drag" ? d.drag(arg, a, b) : d.wheel(arg, a);
            if (!reached) return fail(line, "no active node \"" + arg + "\"");
        } else if (cmd == "screenshot") {
            // Joining with an absolute arg drops outputDir, so such a path is used as given.
            if (!d.screenshot(outputDir / arg)) return fail(line, "cannot write the screenshot");
        } else if (cmd == "wait-until" || cmd == "expect") {
            bool wait = cmd == "wait-until";
            if (!knownCondition(rest, !wait))
                return fail(line, wait ? "wait-until needs visible, hidden or text=..."
                                       : "expect needs text=..., sprite=..., visible or hidden");
            std::string why;
            if (wait) {
                d.runUntil([&] { return check(d, arg, rest).empty(); }, kWaitLimit);
                // Checked once more after the wait, to get the reason if the condition is still
                // unmet.
                why = check(d, arg, rest);
                if (!why.empty()) why = "still " + why + " after 10 s";
            } else {
                why = check(d, arg, rest);
            }
            if (!why.empty()) return fail(line, "\"" + arg + "\" " + why);
        } else {
            return fail(line, "unknown step \"" + cmd + "\"");
        }
    }
    return 0;
}

}  // namespace xq
