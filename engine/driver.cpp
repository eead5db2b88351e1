#include "engine/driver.h"

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <string>

#include "engine/log.h"

namespace xq {

namespace fs = std::filesystem;

Driver::Driver(DriverOptions o) {
    if (o.temporaryUserData) {
        static std::atomic<int> serial{0};
        tempDir_ = fs::temp_directory_path() /
                   ("xq-driver-" + std::to_string(::getpid()) + "-" + std::to_string(serial++));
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
    engine_.reset();
    std::error_code ec;
    if (!tempDir_.empty()) fs::remove_all(tempDir_, ec);
}

void Driver::frame() {
    engine_->workers().waitIdle();
    engine_->step();
}

void Driver::settle() {
    // A bound, in case a scene keeps loading scenes: then the input goes as it would.
    for (int i = 0; i < 600 && engine_->inputSettling(); ++i) frame();
}

void Driver::frames(int n) {
    for (int i = 0; i < n; ++i) frame();
}

void Driver::advance(double seconds) {
    long n = std::lround(seconds / engine_->frameStep());
    for (long i = 0; i < n; ++i) frame();
}

bool Driver::runUntil(const std::function<bool()>& pred, double limitSeconds) {
    long n = std::lround(limitSeconds / engine_->frameStep());
    for (long i = 0; i < n; ++i) {
        if (pred()) return true;
        frame();
    }
    if (pred()) return true;
    const auto until = std::chrono::steady_clock::now() +
                       std::chrono::duration<double>(std::max(0.0, limitSeconds));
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
    moveFrames = std::max(1, moveFrames);
    for (int i = 1; i <= moveFrames; ++i) {
        float t = static_cast<float>(i) / moveFrames;
        in.pointerMove(from + by * t);
        frame();
    }
    in.pointerUp(from + by);
    frame();
}

bool Driver::drag(std::string_view path, float dx, float dy, int moveFrames) {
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

bool Driver::tap(std::string_view path) {
    settle();
    Node* n = activeNode(path, "tap");
    if (!n) return false;
    std::string want = n->path();
    Vec3 p = n->worldPosition();
    tapAt({p.x, p.y});
    const std::string& got = engine_->input().lastTapPath();
    if (got == want) return true;
    logWarning("driver: tap on \"" + want + "\" was taken by \"" + got + "\"");
    return false;
}

void Driver::press(Key k) {
    settle();
    engine_->input().press(k);
    frame();
}

void Driver::appEvent(AppEvent e) {
    engine_->input().appEvent(e);
    frame();
}

bool Driver::screenshot(const fs::path& file) {
    return engine_->renderer().screenshot(*engine_, file);
}

}  // namespace xq
