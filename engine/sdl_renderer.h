// The SDL renderer: draws the node tree into a window or into an offscreen surface (no display
// needed; headless runs and screenshots). Sprites come from the sprite book, loaded once and
// kept as textures; sliced sprites are rasterised once per pixel size. Texts go through
// SDL_ttf with Noto CJK (sans for the UI, serif for piece characters).
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/renderer.h"

namespace xq {

class Engine;

class RendererError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct SdlRendererOptions {
    // A resizable portrait window; false: an offscreen surface.
    bool window = false;
    // Window or surface size in pixels; 0 keeps the engine's screen size.
    int width = 0, height = 0;
    std::string title = "Xiangqi";
    // Sprites the first frame shows: their pictures are decoded on threads of their own while
    // the window opens.
    std::vector<std::string> decodeAhead;
};

class SdlRenderer : public Renderer {
public:
    // Sets the engine's screen to the window or surface size. Throws RendererError (no
    // display, bad sprite book) or FontError (no CJK font installed).
    SdlRenderer(Engine& engine, SdlRendererOptions options = {});
    ~SdlRenderer() override;
    SdlRenderer(const SdlRenderer&) = delete;
    SdlRenderer& operator=(const SdlRenderer&) = delete;

    void pollEvents(Engine& engine) override;
    void render(Engine& engine) override;
    bool coversScreen(Engine& engine, const Node& n) override;
    // A window waits on its event queue, which a post to the main queue also wakes.
    void wait(Engine& engine, double seconds, bool wakeOnEvent) override;
    // Draws the tree as it stands now and writes it as PNG (folders are created).
    bool screenshot(Engine& engine, const std::filesystem::path& file) override;

    // Draws the tree and reads the frame back as 0xAARRGGBB pixels, row by row.
    std::vector<uint32_t> capture(Engine& engine, int* width, int* height);

    bool windowed() const;
    // The share of the target the last frame drew: 1 drawn whole, less when only the boxes of
    // the nodes that changed were redrawn, 0 when nothing had changed.
    double lastDrawnShare() const;
    // Bytes of sprite pixels kept (SpriteCache's budget bounds what no frame shows).
    size_t spriteBytes() const;
    // Sprite names drawn as the magenta placeholder so far (each logged once).
    size_t placeholderCount() const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace xq
