// What a renderer sees of the engine. The tree is drawn in drawOrder(): layers in a fixed order
// ("default" under "l1" under the UI layers), inside a layer by sort order, then larger world z
// first, ties in tree order. The SDL renderer lives behind this interface; headless runs use
// NullRenderer.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "engine/node.h"

namespace xq {

class Engine;

struct LayerOrder {
    std::vector<std::string> names{"default", "l1", "l2", "ui", "top"};
    // Position of the layer; unknown layers draw above the known ones.
    int rank(const std::string& layer) const;
};

// Active nodes of the tree under root, in the order they are drawn (first = bottom).
std::vector<Node*> drawOrder(Node* root, const LayerOrder& layers);

class Renderer {
public:
    virtual ~Renderer() = default;
    // Feeds window events into engine.input(); called at the start of each frame.
    virtual void pollEvents(Engine& engine) { (void)engine; }
    virtual void render(Engine& engine) { (void)engine; }
    // Waits the seconds out; with wakeOnEvent an event (window input, a post to the main
    // queue) ends the wait early. The loop's pacing and its idle waits both come here.
    virtual void wait(Engine& engine, double seconds, bool wakeOnEvent);
    // Whether n, drawn as it stands now, paints every pixel of the screen opaquely (a
    // full-screen backdrop): nothing drawn before it can be seen. False when unknown.
    virtual bool coversScreen(Engine& engine, const Node& n) {
        (void)engine, (void)n;
        return false;
    }
    // Writes the current frame as PNG; false when this renderer cannot.
    virtual bool screenshot(Engine& engine, const std::filesystem::path& file) {
        (void)engine, (void)file;
        return false;
    }
};

class NullRenderer : public Renderer {};

}  // namespace xq
