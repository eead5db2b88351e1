// Textures of the sprite book for one SDL renderer: each sprite loaded once, each sliced sprite
// rasterised once per pixel size, and (for the software renderer) textures resampled once to the
// size they are drawn at, so frames blit 1:1.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "engine/ahead_jobs.h"
#include "engine/remote_images.h"
#include "engine/sdl_handles.h"
#include "engine/sprite_book.h"
#include "engine/thread_budget.h"

namespace xq {

struct Texture {
    TexturePtr tex;
    // The size it is drawn 1:1 at; a solid one may hold a single pixel of its colour.
    int w = 0, h = 0;
    bool opaque = false;
    // Every pixel further than this from each edge is opaque (0: none known): such a sprite is
    // blitted as an opaque interior plus blended borders, which the software blitter does fast.
    int opaqueInset = 0;
    std::optional<uint32_t> solid;  // every pixel this ARGB colour: drawn as a filled rectangle
    uint64_t used = 0;              // the cache's frame number when last asked for
};

// A texture of the surface's pixels, with what the fast paths need to know about them.
Texture makeTexture(SDL_Renderer* ren, SDL_Surface* s, bool inspectPixels);

// A 32-bit surface (ARGB or ABGR) shrunk to w x h (each no larger than the source's) with an
// area filter: each pixel is the mean of the source area under it, colours weighted by their
// alpha so that clear pixels lend an edge no colour. ARGB8888; null when out of memory.
SurfacePtr shrink(SDL_Surface* src, int w, int h);

// Textures resampled once to a drawn size, keyed by the source texture.
class ScaledTextures {
public:
    void reset(SDL_Renderer* ren) { clear(), ren_ = ren; }
    void clear() { scaled_.clear(), flat_.clear(), pixels_.clear(), bytes_ = 0; }
    // The texture resampled once to w x h (linear), or null when that is not possible.
    SDL_Texture* get(const Texture& t, int w, int h);
    // tex (w x h) blended once onto black in the target's pixel format, opaque: what drawing it
    // 1:1 onto a cleared frame gives, as a plain copy. Null when that is not possible.
    SDL_Texture* overBlack(SDL_Texture* tex, int w, int h, uint32_t format);
    size_t bytes() const { return bytes_; }
    // The ARGB pixels of a copy get() made, read back once (the renderer turns it by hand);
    // null when tex is not one or cannot be read.
    const std::vector<uint32_t>* pixels(SDL_Texture* tex);
    // Drops the copies made from tex (it is about to go).
    void forget(SDL_Texture* tex);
    // Past this many bytes of pixels the copies start over (tweened sizes make new ones).
    static constexpr size_t kBudget = 48u << 20;
    // Sizes kept of one texture, the least recently asked for going first: a dialog growing
    // in asks for a new size every frame and only the last stays drawn, while a picture shown
    // at a few sizes at once keeps each.
    static constexpr size_t kSizesKept = 3;

private:
    // Drops the copy at it and what was made from it.
    struct Copy {
        TexturePtr tex;
        uint64_t asked = 0;  // asked_ when it was last asked for
    };
    void drop(std::map<std::tuple<SDL_Texture*, int, int>, Copy>::iterator it);

    SDL_Renderer* ren_ = nullptr;
    size_t bytes_ = 0;
    uint64_t asked_ = 0;  // get() calls so far
    std::map<std::tuple<SDL_Texture*, int, int>, Copy> scaled_;
    std::map<std::tuple<SDL_Texture*, int, int>, TexturePtr> flat_;
    std::map<SDL_Texture*, std::vector<uint32_t>> pixels_;  // by copy in scaled_
};

class SpriteCache {
public:
    explicit SpriteCache(SpriteBook book) : book_(std::move(book)) {}
    // Drops every texture; later ones are made for ren.
    void reset(SDL_Renderer* ren) { clear(), ren_ = ren; }
    // Pictures being decoded ahead stay: they are pixels, not textures of the old renderer.
    void clear() {
        sprites_.clear(), shrunk_.clear(), gone_.clear(), decoded_.clear(), sliced_.clear();
        bytes_ = 0;
    }

    const SpriteBook& book() const { return book_; }
    // The sprite's texture, null when it is unknown or cannot be loaded (logged once).
    const Texture* sprite(const std::string& name);
    // The sprite's texture for drawing at w x h pixels. Drawn smaller than its picture, it is
    // decoded and shrunk to that size once, so a 1080 x 1920 picture in a 540 x 960 window
    // keeps a quarter of the pixels; drawn larger, or at a size that changes (a tween), it is
    // the whole picture, which the renderer resamples per size.
    const Texture* sprite(const std::string& name, int w, int h);
    // Starts decoding the pictures of these sprites, each on a thread of its own; the texture
    // of one is made from that decoding. Needs IMG_Init done.
    void decodeAhead(const std::vector<std::string>& names);
    // The texture of an image from an address, null until it has arrived; shrunk to w x h
    // when drawn smaller, as sprite(name, w, h) does (0: the whole image).
    const Texture* remote(const std::string& url, RemoteImages& images, int w = 0, int h = 0);
    // The sliced sprite stretched to w x h pixels, built once per size; one of a single colour
    // (a dialog's mask) keeps one pixel of it.
    const Texture* sliced(const std::string& name, const SpriteEntry& e, int w, int h);

    void warnOnce(const std::string& key, const std::string& line);

    // Called after a frame that asked for every texture it shows: past the budget, the
    // textures that frame did not show go, least recently shown first (a screen left behind
    // keeps none of its pictures; they load again if it comes back).
    void endFrame(ScaledTextures& scaled);
    size_t bytes() const { return bytes_; }
    static constexpr size_t kBudget = 16u << 20;
    // Sprite names warned about that are not in the book.
    size_t unknownCount() const;

private:
    // The sprite's picture as decoded, null (logged once) when it cannot be read.
    SurfacePtr decode(const std::string& name, const SpriteEntry& e);
    const Texture* whole(const std::string& name, SurfacePtr pixels);
    // The shrunk copy of key at w x h; null when there is none, or (a second size) when there
    // was one, which goes: key is drawn whole from now on.
    const Texture* keptShrunk(const std::string& key, int w, int h);

    SDL_Renderer* ren_ = nullptr;
    SpriteBook book_;
    std::map<std::string, Texture> sprites_;  // by sprite name; tex null: unusable
    std::map<std::string, Texture> shrunk_;   // by sprite name or address: its one drawn size
    std::set<std::string> resized_;           // drawn at more than one size: whole only
    // The whole picture of a sprite just shrunk, kept a few frames: a second size (a tween's
    // next frame) takes it instead of decoding the file again.
    struct Decoded {
        SurfacePtr pixels;
        uint64_t frame = 0;
    };
    std::map<std::string, Decoded> decoded_;
    AheadJobs<SurfacePtr> ahead_{kDecodeThreads};  // being decoded
    static constexpr uint64_t kKeepDecoded = 2;    // frames
    std::vector<TexturePtr> gone_;  // dropped this frame; their resampled copies go at its end
    struct Source {
        SurfacePtr pixels;
        std::optional<uint32_t> solid;  // every pixel this ARGB colour
    };
    std::map<std::string, Source> sources_;  // PNGs of sliced sprites
    std::map<std::tuple<std::string, int, int>, Texture> sliced_;
    std::set<std::string> warned_;
    uint64_t frame_ = 1;
    size_t bytes_ = 0;
    uint64_t remoteRevision_ = 0;  // RemoteImages::revision() the textures of addresses are of
};

}  // namespace xq
