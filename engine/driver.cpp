/*
 * Drives an Engine one frame at a time and plays the user's hand on it. The input methods queue an
 * event, run a frame so that step() delivers it, and the tapping ones then read back who took it.
 * All but appEvent() first let a scene change settle, because the engine drops presses and keys
 * until then. One generator feeds pointInside(), so a seed repeats a run only when the same points
 * are drawn in the same order.
 */
#include "engine/driver.h"

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "engine/log.h"

namespace xq {

namespace fs = std::filesystem;

namespace {

std::uint32_t seedOf(const DriverOptions& o) {
    if (o.tapSeed) return *o.tapSeed;
    // An empty variable counts as unset; text that does not start with a number gives seed 0,
    // which is what strtoul returns for it.
    if (const char* env = std::getenv("XIANGQI_TAP_SEED"); env && *env)
        return static_cast<std::uint32_t>(std::strtoul(env, nullptr, 10));
    return std::random_device{}();
}

std::string at(Vec2 p) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "(%.2f, %.2f)", p.x, p.y);
    return buf;
}

}  // namespace

Driver::Driver(DriverOptions o)
    : tapSeed_(seedOf(o)), taps_(tapSeed_), realTimeGrace_(o.realTimeGrace) {
    if (o.temporaryUserData) {
        static std::atomic<int> serial{0};
        // The process id and the serial keep drivers apart: the second one in process 4242 gets
        // xq-driver-4242-1.
        tempDir_ = fs::temp_directory_path() /
                   ("xq-driver-" + std::to_string(::getpid()) + "-" + std::to_string(serial++));
        // A folder left behind by an earlier process with the same id would bring its old data
        // into this run.
        fs::remove_all(tempDir_);
        fs::create_directories(tempDir_);
        o.config.userDataDir = tempDir_;
    }
    engine_ = std::make_unique<Engine>(o.config);
    if (o.setup) o.setup(*engine_);
    // The first frame only: a launch's timing starts with it.
    if (!o.scene.empty() && engine_->loadScene(o.scene)) frame();
}

Driver::~Driver() {
    // The engine goes first because its store and images live in the folder; the error code keeps
    // remove_all from throwing out of the destructor.
    engine_.reset();
    std::error_code ec;
    if (!tempDir_.empty()) fs::remove_all(tempDir_, ec);
}

void Driver::frame() {
    engine_->workers().waitIdle();
    engine_->step();
}

// At 60 frames a second the rest of 0.25 seconds takes about 15 frames, and the bound of 600 is
// ten seconds.
void Driver::settle() {
    // A bound, in case a scene keeps loading scenes: then the input goes as it would.
    for (int i = 0; i < 600 && engine_->inputSettling(); ++i) frame();
}

void Driver::frames(int n) {
    for (int i = 0; i < n; ++i) frame();
}

void Driver::advance(double seconds) {
    // Rounded rather than cut, so half a second at 1/60 is 30 frames even if the quotient falls
    // just short; less than half a frame runs none.
    long n = std::lround(seconds / engine_->frameStep());
    for (long i = 0; i < n; ++i) frame();
}

bool Driver::runUntil(const std::function<bool()>& pred, double limitSeconds) {
    long n = std::lround(limitSeconds / engine_->frameStep());
    for (long i = 0; i < n; ++i) {
        // Asked before each frame, so a condition that already holds costs no engine time.
        if (pred()) return true;
        frame();
    }
    if (pred()) return true;
    if (!realTimeGrace_) return false;
    const auto until = std::chrono::steady_clock::now() +
                       std::chrono::duration<double>(std::max(0.0, limitSeconds));
    // Each round still steps a frame, so engine time runs on past the limit here.
    while (std::chrono::steady_clock::now() < until) {
        engine_->mainQueue().waitFor(engine_->frameStep());
        frame();
        if (pred()) return true;
    }
    return false;
}

bool Driver::loadScene(const std::string& name) {
    if (!engine_->loadScene(name)) return false;
    frame();
    settle();
    return true;
}

NodeRef Driver::tapAt(Vec2 world) {
    settle();
    engine_->input().tap(world);
    frame();
    return engine_->input().lastTapTarget();
}

Node* Driver::activeNode(std::string_view path, const char* what) const {
    Node* n = find(path);
    if (n && n->activeInHierarchy()) return n;
    logWarning("driver: no active node \"" + std::string(path) + "\" to " + what);
    return nullptr;
}

void Driver::dragAt(Vec2 from, Vec2 by, int moveFrames) {
    settle();
    Input& in = engine_->input();
    in.pointerDown(from);
    frame();
    // At least one move, which also keeps the division below away from zero.
    moveFrames = std::max(1, moveFrames);
    for (int i = 1; i <= moveFrames; ++i) {
        // Positions are measured from the start, not added up: a drag of 60 over 4 frames goes to
        // 15, 30, 45 and 60, and t is exactly 1 at the end.
        float t = static_cast<float>(i) / moveFrames;
        in.pointerMove(from + by * t);
        frame();
    }
    in.pointerUp(from + by);
    frame();
}

bool Driver::drag(std::string_view path, float dx, float dy, int moveFrames) {
    // Settled before the lookup, because the frames it runs may replace the scene and with it the
    // node at this path.
    settle();
    Node* n = activeNode(path, "drag");
    if (!n) return false;
    Vec3 p = n->worldPosition();
    dragAt({p.x, p.y}, {dx, dy}, moveFrames);
    return true;
}

bool Driver::wheel(std::string_view path, float notches) {
    Node* n = activeNode(path, "scroll");
    if (!n) return false;
    Vec3 p = n->worldPosition();
    settle();
    engine_->input().wheel({p.x, p.y}, notches);
    frame();
    return true;
}

std::optional<Vec2> Driver::pointInside(const Node* n) {
    // A finger reaches only what is on the screen.
    const Screen& s = engine_->screen();
    Rect screen{-s.viewWidth() / 2, -s.viewHeight() / 2, s.viewWidth(), s.viewHeight()};
    Rect r = Engine::reachableRect(n).intersect(screen);
    if (r.empty()) return std::nullopt;
    // Between a tenth and nine tenths of the way from the centre to an edge, on either side:
    // off the centre, and clear of the rim where a rounding error would leave the area.
    std::uniform_real_distribution<float> off(0.1f, 0.9f);
    std::bernoulli_distribution flip;
    // For a reachable area 100 wide, half is 50 and the offset lies between 5 and 45 to either
    // side.
    auto along = [&](float half) { return (flip(taps_) ? 1 : -1) * off(taps_) * half; };
    Vec2 c = r.centre();
    return Vec2{c.x + along(r.w / 2), c.y + along(r.h / 2)};
}

bool Driver::tap(std::string_view path) {
    settle();
    Node* n = activeNode(path, "tap");
    if (!n) return false;
    // Copied now: the tap may destroy the node, as a close button would, so n is not read after
    // it.
    std::string want = n->path();
    const std::string seed = " (tap seed " + std::to_string(tapSeed_) + ")";
    if (!Engine::takesHits(n)) {
        // Nothing here takes a press: the tap goes to the screen-wide item, wherever it lands.
        Vec3 p = n->worldPosition();
        tapAt({p.x, p.y});
        if (engine_->input().lastTapPath() == want) return true;
        logWarning("driver: tap on \"" + want + "\" was taken by \"" +
                   engine_->input().lastTapPath() + "\"" + seed);
        return false;
    }
    std::optional<Vec2> p = pointInside(n);
    if (!p) {
        logWarning("driver: refused a tap on \"" + want +
                   "\": its tap area is empty, off the screen or outside its viewport" + seed);
        return false;
    }
    Node* top = engine_->hitAt(*p);
    if (top != n) {
        logWarning("driver: refused a tap on \"" + want + "\" at " + at(*p) + ": \"" +
                   (top ? top->path() : std::string("nothing")) + "\" takes a press there" + seed);
        return false;
    }
    tapAt(*p);
    // hitAt() saw the tree before the frame; step() runs starts and app events ahead of the
    // pointer, and those may have put another node on top.
    const std::string& got = engine_->input().lastTapPath();
    if (got == want) return true;
    logWarning("driver: tap on \"" + want + "\" was taken by \"" + got + "\"" + seed);
    return false;
}

void Driver::press(Key k) {
    settle();
    engine_->input().press(k);
    frame();
}

// Needs no settling: step() delivers app events even while it drops presses and keys.
void Driver::appEvent(AppEvent e) {
    engine_->input().appEvent(e);
    frame();
}

bool Driver::screenshot(const fs::path& file) {
    return engine_->renderer().screenshot(*engine_, file);
}

}  // namespace xq
