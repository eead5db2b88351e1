// Test and script driver: runs an engine headless on a virtual clock. Nothing waits on the
// wall clock for engine time; worker jobs are waited for before each frame, so their results
// land in the next frame as they would in a fast game.
//
//   Driver d({.config = cfg, .setup = [](Engine& e) { e.scenes().add("home", "home", "PanelHome");
//   }}); d.loadScene("home");
//   d.tap("home/Content/sign");  // hit-tested like a finger, somewhere inside the node's area
//   d.runUntil([&] { return d.find("PanelSign") != nullptr; }, 2.0); d.back();
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <random>
#include <string>
#include <string_view>

#include "engine/engine.h"

namespace xq {

struct DriverOptions {
    EngineConfig config;
    // Registers behaviours and scenes before anything is loaded.
    std::function<void(Engine&)> setup;
    // Loaded (one frame run) when not empty.
    std::string scene;
    // Use a fresh temporary user data folder, removed with the driver (the default for tests).
    bool temporaryUserData = true;
    // Seed of the points tap() picks; unset: XIANGQI_TAP_SEED, else a fresh one. Every refused
    // tap names it, so a run can be repeated point for point.
    std::optional<std::uint32_t> tapSeed;
    // runUntil goes on in real time once its engine time is spent, for answers of a real server
    // or a worker. A run with neither turns it off, and a failed wait then costs no wall clock.
    bool realTimeGrace = true;
};

class Driver {
public:
    explicit Driver(DriverOptions options = {});
    ~Driver();

    Engine& engine() { return *engine_; }
    Node* find(std::string_view path) const { return engine_->find(path); }

    // Taps the node at path as a finger would, at a seeded point of its area that is not its
    // exact centre, and runs one frame. True when that node (or the screen-wide tap item, for a
    // node that takes no hits) took the tap. Refused (false, with a log line naming the seed)
    // when the node is missing or inactive, when its area is empty, off the screen or out of its
    // viewport, or when another node would take a press at that point: that node is named and
    // nothing is tapped.
    bool tap(std::string_view path);
    // A point of the node's area on screen and in its viewport, away from its centre, drawn
    // from the seeded points: nullopt when there is none.
    std::optional<Vec2> pointInside(const Node* n);
    std::uint32_t tapSeed() const { return tapSeed_; }
    // Taps a world point and runs one frame; returns the node that took it.
    NodeRef tapAt(Vec2 world);
    // A finger on the node at path moved by (dx, dy) world units: pressed one frame, moved
    // over the next frames, released, and the frame after. False (logged) when the node is
    // missing or inactive. Nothing is tapped; a scroll area under the press follows and coasts.
    bool drag(std::string_view path, float dx, float dy, int moveFrames = 6);
    void dragAt(Vec2 from, Vec2 by, int moveFrames = 6);
    // Turns the mouse wheel by notches (positive scrolls towards the start) over the node at
    // path and runs one frame.
    bool wheel(std::string_view path, float notches);
    // Presses the back key (or another key) for one frame.
    void back() { press(Key::Back); }
    void press(Key k);
    void appEvent(AppEvent e);
    // Runs whole frames covering seconds of engine time.
    void advance(double seconds);
    void frames(int n = 1);
    // Runs frames until pred holds or limit seconds of engine time have passed. Past that (unless
    // the options turn it off), it goes on in real time for as long again: a real server on a
    // busy machine answers in real time, and what follows its answer may still need engine time.
    bool runUntil(const std::function<bool()>& pred, double limitSeconds = 10.0);
    // Loads the scene and runs frames until it takes input (false for an unknown name).
    bool loadScene(const std::string& name);
    // Asks the renderer for a PNG of the current frame (false with the null renderer).
    bool screenshot(const std::filesystem::path& file);

private:
    void frame();
    // Frames until the engine takes input again after a scene change, as a hand waits for the
    // new screen.
    void settle();
    Node* activeNode(std::string_view path, const char* what) const;
    std::unique_ptr<Engine> engine_;
    std::filesystem::path tempDir_;
    std::uint32_t tapSeed_ = 0;
    std::mt19937 taps_;
    bool realTimeGrace_ = true;
};

}  // namespace xq
