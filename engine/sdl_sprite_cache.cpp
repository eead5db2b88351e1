/*
 * Turns pictures into textures at the size they are drawn and keeps them and their resampled
 * copies within byte budgets. SpriteCache looks in its maps first; on a miss it takes decoded
 * pixels (kept, decoded ahead or read from the file), shrinks or slices them where it can, and
 * uploads them through makeTexture, which also notes what allows faster drawing. ScaledTextures
 * makes further copies keyed by the source's SDL_Texture pointer, so forget must run before a
 * source is destroyed. endFrame closes a frame: it advances the number that uses are stamped with,
 * then trims.
 */
#include "engine/sdl_sprite_cache.h"

#include <SDL2/SDL_image.h>

#include <algorithm>
#include <chrono>
#include <climits>
#include <string>
#include <tuple>
#include <vector>

#include "engine/log.h"

namespace xq {

namespace {

// Opaque and single-colour sprites take the fast paths of the software blitter.
void inspect(SDL_Surface* s, Texture& t) {
    // A surface that needs locking keeps the default flags, so it is simply drawn blended.
    if (SDL_MUSTLOCK(s)) return;
    const auto* px = static_cast<const uint8_t*>(s->pixels);
    uint32_t first = *reinterpret_cast<const uint32_t*>(px);
    bool opaque = true, solid = true;
    // The scan stops early only once both answers are no; while one still holds, every row is
    // read, so a yes covers the whole picture.
    for (int y = 0; y < s->h && (opaque || solid); ++y) {
        const auto* row = reinterpret_cast<const uint32_t*>(px + static_cast<size_t>(y) * s->pitch);
        for (int x = 0; x < s->w; ++x) {
            opaque = opaque && (row[x] >> 24) == 0xff;
            solid = solid && row[x] == first;
        }
    }
    t.opaque = opaque;
    if (solid) t.solid = first;
    if (opaque || solid) return;
    // The inset is the largest distance of a non-opaque pixel from its nearest edge, plus one. In
    // a 100 x 100 picture a translucent pixel at x 3, y 50 gives min(3, 96, 50, 49) + 1 = 4.
    int inset = 0;
    for (int y = 0; y < s->h; ++y) {
        const auto* row = reinterpret_cast<const uint32_t*>(px + static_cast<size_t>(y) * s->pitch);
        for (int x = 0; x < s->w; ++x)
            if ((row[x] >> 24) != 0xff)
                inset = std::max(inset, std::min({x, s->w - 1 - x, y, s->h - 1 - y}) + 1);
    }
    // An inset above a quarter of the shorter side is not reported, so a reported one leaves an
    // opaque interior of at least half of each side.
    if (inset * 4 <= std::min(s->w, s->h)) t.opaqueInset = inset;
}

// Rectangles of the three columns/rows of a 9-slice along one axis.
void spans(int src, int lo, int hi, int dst, int out[4], int in[4]) {
    // A target smaller than both insets shrinks the insets in proportion.
    float k = lo + hi > dst && lo + hi > 0 ? static_cast<float>(dst) / (lo + hi) : 1.0f;
    // Both insets are rounded down, so the outer bands never overlap. With insets of 10 and 10 and
    // a target of 15, k is 0.75 and both become 7: the target edges are 0, 7, 8, 15. The source
    // edges keep the full insets.
    int dlo = static_cast<int>(lo * k), dhi = static_cast<int>(hi * k);
    in[0] = 0, in[1] = lo, in[2] = src - hi, in[3] = src;
    out[0] = 0, out[1] = dlo, out[2] = dst - dhi, out[3] = dst;
}

// A picture in the target's own format, so blits never convert pixels.
SurfacePtr toArgb(SurfacePtr s) {
    // Null passes straight through, so a failed decode can be handed in unchecked; a failed
    // conversion also comes out as null.
    if (!s || s->format->format == SDL_PIXELFORMAT_ARGB8888) return s;
    return SurfacePtr(SDL_ConvertSurfaceFormat(s.get(), SDL_PIXELFORMAT_ARGB8888, 0));
}

}  // namespace

// The result may hold a null tex, which callers must check; w and h are set from the surface
// either way. Without inspection the texture counts as not opaque and is blended.
Texture makeTexture(SDL_Renderer* ren, SDL_Surface* s, bool inspectPixels) {
    Texture t;
    t.tex.reset(SDL_CreateTextureFromSurface(ren, s));
    t.w = s->w, t.h = s->h;
    if (inspectPixels) inspect(s, t);
    if (t.tex)
        SDL_SetTextureBlendMode(t.tex.get(), t.opaque ? SDL_BLENDMODE_NONE : SDL_BLENDMODE_BLEND);
    return t;
}

SurfacePtr shrink(SDL_Surface* src, int w, int h) {
    // Anything this filter cannot handle yields null, and the callers then fall back to the whole
    // picture. Enlarging is refused because the weights below describe the source area under a
    // target pixel.
    if (!src || w <= 0 || h <= 0 || w > src->w || h > src->h || src->format->BytesPerPixel != 4 ||
        SDL_MUSTLOCK(src))
        return nullptr;
    SurfacePtr out(SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_ARGB8888));
    if (!out) return nullptr;
    // ABGR's red and blue sit where ARGB's blue and red do.
    const bool swap = src->format->format == SDL_PIXELFORMAT_ABGR8888;
    // The source columns (or rows) under each target one, with the share of the target each
    // covers in 1/4096ths (the shares of one target add up to 4096 exactly).
    struct Tap {
        // The first source index; the weights belong to this one and those directly after it.
        int from = 0;
        std::vector<uint32_t> weights;
    };
    constexpr uint32_t kOne = 4096;
    // Shrinking 3 pixels to 2 gives the first target pixel the range 0 to 3 in half pixels: source
    // 0 covers 2 of it and source 1 covers 1. The shares are 2730 and 1365, and the missing 1 goes
    // to the last, making 1366.
    auto taps = [](int srcSize, int dstSize) {
        std::vector<Tap> out(static_cast<size_t>(dstSize));
        for (int i = 0; i < dstSize; ++i) {
            // Source edges in units of 1 / dstSize of a source pixel: exact integers.
            const int64_t lo = static_cast<int64_t>(i) * srcSize, hi = lo + srcSize;
            Tap& t = out[static_cast<size_t>(i)];
            t.from = static_cast<int>(lo / dstSize);
            uint32_t given = 0;
            // The first source pixel starts at or before lo, which is below hi, so there is at
            // least one weight and back() below is valid.
            for (int64_t s = t.from; s * dstSize < hi; ++s) {
                const int64_t cover =
                    std::min<int64_t>((s + 1) * dstSize, hi) - std::max<int64_t>(s * dstSize, lo);
                const auto share = static_cast<uint32_t>(cover * kOne / srcSize);
                t.weights.push_back(share);
                given += share;
            }
            // Without this a fully opaque area would add up to slightly less than 4096 and could
            // come out a little translucent.
            t.weights.back() += kOne - given;  // rounding left over goes to the last
        }
        return out;
    };
    const std::vector<Tap> cols = taps(src->w, w), rows = taps(src->h, h);
    // One target row at a time: the source rows under it summed per source column (alpha and
    // alpha-weighted colour, at most 4096 * 255 * 255), then the columns per target pixel.
    std::vector<uint32_t> line(static_cast<size_t>(src->w) * 4);
    const auto* px = static_cast<const uint8_t*>(src->pixels);
    for (int y = 0; y < h; ++y) {
        std::fill(line.begin(), line.end(), 0u);
        const Tap& ry = rows[static_cast<size_t>(y)];
        for (size_t k = 0; k < ry.weights.size(); ++k) {
            const uint32_t wy = ry.weights[k];
            // A share can round down to zero; such a row adds nothing and need not be read.
            if (wy == 0) continue;
            const auto* row = reinterpret_cast<const uint32_t*>(
                px + static_cast<size_t>(ry.from + static_cast<int>(k)) * src->pitch);
            uint32_t* acc = line.data();
            for (int x = 0; x < src->w; ++x, acc += 4) {
                const uint32_t p = row[x], a = p >> 24, wa = wy * a;
                acc[0] += wa;
                acc[1] += wa * (p >> 16 & 0xff);
                acc[2] += wa * (p >> 8 & 0xff);
                acc[3] += wa * (p & 0xff);
            }
        }
        auto* dst = reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(out->pixels) +
                                                static_cast<size_t>(y) * out->pitch);
        for (int x = 0; x < w; ++x) {
            const Tap& cx = cols[static_cast<size_t>(x)];
            // A second weighting by up to 4096 no longer fits the 32 bits that are enough for one
            // row sum, hence 64-bit totals.
            uint64_t sum[4] = {0, 0, 0, 0};
            const uint32_t* acc = line.data() + static_cast<size_t>(cx.from) * 4;
            for (size_t k = 0; k < cx.weights.size(); ++k, acc += 4)
                for (int c = 0; c < 4; ++c) sum[c] += static_cast<uint64_t>(cx.weights[k]) * acc[c];
            // sum[0] is alpha * 4096 * 4096; colours are divided by it, rounded.
            const uint32_t a = static_cast<uint32_t>((sum[0] + (kOne * kOne / 2)) >> 24);
            // Dividing by the summed alpha undoes the weighting. An opaque red pixel averaged
            // evenly with a clear one gives alpha 128 while red stays 255. A fully clear area has
            // no alpha to divide by and becomes 0.
            auto channel = [&](int c) {
                return sum[0] ? static_cast<uint32_t>(
                                    std::min<uint64_t>(255, (sum[c] + sum[0] / 2) / sum[0]))
                              : 0u;
            };
            uint32_t hi = channel(1), mid = channel(2), lo = channel(3);
            if (swap) std::swap(hi, lo);
            dst[x] = std::min(a, 255u) << 24 | hi << 16 | mid << 8 | lo;
        }
    }
    return out;
}

// A hit only renews its stamp. A miss draws the source into a new target texture and then puts the
// renderer's target and clip back, so it can be called in the middle of a frame. The returned
// pointer lasts until the copy is dropped or the cache cleared, which a later miss may do.
SDL_Texture* ScaledTextures::get(const Texture& t, int w, int h) {
    auto key = std::make_tuple(t.tex.get(), w, h);
    ++asked_;
    if (auto it = scaled_.find(key); it != scaled_.end()) {
        it->second.asked = asked_;
        return it->second.tex.get();
    }
    size_t size = static_cast<size_t>(w) * h * 4;
    // This has to come before the search for the oldest copy, since clear() invalidates every
    // iterator into the map.
    if (scaled_.size() > 2048 || bytes_ + size > kBudget) clear();
    // The copies of one texture sit together in the map, ordered by size.
    auto first = scaled_.lower_bound(std::make_tuple(t.tex.get(), INT_MIN, INT_MIN));
    auto oldest = scaled_.end();
    size_t sizes = 0;
    for (auto it = first; it != scaled_.end() && std::get<0>(it->first) == t.tex.get(); ++it) {
        ++sizes;
        if (oldest == scaled_.end() || it->second.asked < oldest->second.asked) oldest = it;
    }
    // Each call has its own number, so there is exactly one oldest: of copies last asked for at
    // calls 5, 9 and 7, the one from 5 goes. With at least kSizesKept copies found, oldest is a
    // valid entry.
    if (sizes >= kSizesKept) drop(oldest);
    TexturePtr out(
        SDL_CreateTexture(ren_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_TARGET, w, h));
    if (!out) return nullptr;
    // Changing the render target also changes the clip in force, so both are remembered here and
    // restored after the copy.
    SDL_Texture* before = SDL_GetRenderTarget(ren_);
    SDL_Rect clip;
    bool clipped = SDL_RenderIsClipEnabled(ren_);
    SDL_RenderGetClipRect(ren_, &clip);
    SDL_SetRenderTarget(ren_, out.get());
    // Without blending, the copy takes over the source's alpha as it is instead of mixing with the
    // new texture's undefined content. The colour and alpha modulation are neutral so that no tint
    // from an earlier draw is baked in.
    SDL_SetTextureBlendMode(t.tex.get(), SDL_BLENDMODE_NONE);
    SDL_SetTextureColorMod(t.tex.get(), 255, 255, 255);
    SDL_SetTextureAlphaMod(t.tex.get(), 255);
    SDL_RenderCopy(ren_, t.tex.get(), nullptr, nullptr);
    SDL_SetTextureBlendMode(t.tex.get(), t.opaque ? SDL_BLENDMODE_NONE : SDL_BLENDMODE_BLEND);
    SDL_SetRenderTarget(ren_, before);
    SDL_RenderSetClipRect(ren_, clipped ? &clip : nullptr);
    SDL_SetTextureBlendMode(out.get(), t.opaque ? SDL_BLENDMODE_NONE : SDL_BLENDMODE_BLEND);
    bytes_ += size;
    return (scaled_[key] = Copy{std::move(out), asked_}).tex.get();
}

// Dependents go first, while the copy still exists: its address is their key, and a later texture
// could be given the same address and find their old pixels. Erasing other map entries leaves this
// iterator valid.
void ScaledTextures::drop(std::map<std::tuple<SDL_Texture*, int, int>, Copy>::iterator it) {
    SDL_Texture* copy = it->second.tex.get();
    forget(copy);  // what was made from the copy
    if (auto px = pixels_.find(copy); px != pixels_.end()) {
        bytes_ -= std::min(bytes_, px->second.size() * 4);
        pixels_.erase(px);
    }
    // The min keeps the unsigned count from wrapping below zero.
    bytes_ -=
        std::min(bytes_, static_cast<size_t>(std::get<1>(it->first)) * std::get<2>(it->first) * 4);
    scaled_.erase(it);
}

// Only copies in scaled_ are accepted, because drop() removes their pixels along with them. The
// read goes through the render target, which these textures were created to allow. A failed read
// is not stored, so the next call tries again.
const std::vector<uint32_t>* ScaledTextures::pixels(SDL_Texture* tex) {
    if (auto it = pixels_.find(tex); it != pixels_.end()) return &it->second;
    int w = 0, h = 0;
    if (SDL_QueryTexture(tex, nullptr, nullptr, &w, &h) != 0) return nullptr;
    bool made = false;
    for (auto& [key, c] : scaled_) made = made || c.tex.get() == tex;
    if (!made) return nullptr;
    std::vector<uint32_t> px(static_cast<size_t>(w) * h);
    SDL_Texture* before = SDL_GetRenderTarget(ren_);
    SDL_Rect clip;
    bool clipped = SDL_RenderIsClipEnabled(ren_);
    SDL_RenderGetClipRect(ren_, &clip);
    SDL_SetRenderTarget(ren_, tex);
    bool ok = SDL_RenderReadPixels(ren_, nullptr, SDL_PIXELFORMAT_ARGB8888, px.data(), w * 4) == 0;
    SDL_SetRenderTarget(ren_, before);
    SDL_RenderSetClipRect(ren_, clipped ? &clip : nullptr);
    if (!ok) return nullptr;
    bytes_ += px.size() * 4;
    return &(pixels_[tex] = std::move(px));
}

// Blending onto opaque black scales each colour by its alpha, so a channel of 200 at alpha 128
// ends up near 100, and the result can then be copied without blending.
SDL_Texture* ScaledTextures::overBlack(SDL_Texture* tex, int w, int h, uint32_t format) {
    auto key = std::make_tuple(tex, w, h);
    if (auto it = flat_.find(key); it != flat_.end()) return it->second.get();
    size_t size = static_cast<size_t>(w) * h * 4;
    // Made only for what is drawn first (a background): never worth emptying the cache for.
    if (bytes_ + size > kBudget) return nullptr;
    TexturePtr out(SDL_CreateTexture(ren_, format, SDL_TEXTUREACCESS_TARGET, w, h));
    if (!out) return nullptr;
    SDL_Texture* before = SDL_GetRenderTarget(ren_);
    SDL_Rect clip;
    bool clipped = SDL_RenderIsClipEnabled(ren_);
    SDL_RenderGetClipRect(ren_, &clip);
    SDL_SetRenderTarget(ren_, out.get());
    SDL_SetRenderDrawColor(ren_, 0, 0, 0, 255);
    SDL_RenderClear(ren_);
    SDL_SetTextureColorMod(tex, 255, 255, 255);
    SDL_SetTextureAlphaMod(tex, 255);
    SDL_SetTextureBlendMode(tex, SDL_BLENDMODE_BLEND);
    SDL_Rect all{0, 0, w, h};
    SDL_RenderCopy(ren_, tex, nullptr, &all);
    SDL_SetRenderTarget(ren_, before);
    SDL_RenderSetClipRect(ren_, clipped ? &clip : nullptr);
    SDL_SetTextureBlendMode(out.get(), SDL_BLENDMODE_NONE);
    bytes_ += size;
    return (flat_[key] = std::move(out)).get();
}

// The search starts again after each drop, because drop() calls back into forget() and may erase
// further entries, including the one an iterator would have moved on to.
void ScaledTextures::forget(SDL_Texture* tex) {
    const auto first = std::make_tuple(tex, INT_MIN, INT_MIN);
    for (auto it = scaled_.lower_bound(first); it != scaled_.end() && std::get<0>(it->first) == tex;
         it = scaled_.lower_bound(first))
        drop(it);
    for (auto it = flat_.begin(); it != flat_.end();) {
        if (std::get<0>(it->first) != tex) {
            ++it;
            continue;
        }
        bytes_ -= std::min(
            bytes_, static_cast<size_t>(std::get<1>(it->first)) * std::get<2>(it->first) * 4);
        it = flat_.erase(it);
    }
}

// Textures drawn in the frame now ending carry the stamp now, so used < now means not shown in it.
// It must run once per frame, after the drawing.
void SpriteCache::endFrame(ScaledTextures& scaled) {
    const uint64_t now = frame_++;
    // The copies are forgotten while their sources are still alive; clearing gone_ then destroys
    // the sources.
    for (TexturePtr& t : gone_) scaled.forget(t.get());
    gone_.clear();
    // What was decoded ahead and not drawn by now goes the way of any picture kept.
    for (auto& [name, pixels] : ahead_.takeDone()) decoded_[name] = {std::move(pixels), now};
    // A picture stored in frame 10 survives the ends of frames 10, 11 and 12 and goes at the end
    // of 13.
    std::erase_if(decoded_, [now](const auto& kv) { return kv.second.frame + kKeepDecoded < now; });
    // Only textures count towards the budget, not the decoded pictures or the sources of sliced
    // sprites. Two 1080 x 1920 textures take 16588800 bytes and just fit in 16777216; a third does
    // not.
    if (bytes_ <= kBudget) return;
    enum class Kind { WHOLE, SHRUNK, SLICED };
    // Candidates are listed by key, not by iterator, so the three maps can be sorted together by
    // age and erased from afterwards.
    struct Old {
        uint64_t used;
        Kind kind;
        std::string name;
        std::tuple<std::string, int, int> key;
    };
    std::vector<Old> old;
    // Entries without a texture stay: they hold no pixels and record that the sprite is unusable,
    // which saves looking it up again.
    for (auto& [name, t] : sprites_)
        if (t.tex && t.used < now) old.push_back({t.used, Kind::WHOLE, name, {}});
    for (auto& [name, t] : shrunk_)
        if (t.tex && t.used < now) old.push_back({t.used, Kind::SHRUNK, name, {}});
    for (auto& [key, t] : sliced_)
        if (t.tex && t.used < now) old.push_back({t.used, Kind::SLICED, "", key});
    std::sort(old.begin(), old.end(), [](const Old& a, const Old& b) { return a.used < b.used; });
    for (const Old& o : old) {
        if (bytes_ <= kBudget) break;
        Texture& t = o.kind == Kind::SLICED   ? sliced_[o.key]
                     : o.kind == Kind::SHRUNK ? shrunk_[o.name]
                                              : sprites_[o.name];
        bytes_ -= std::min(bytes_, static_cast<size_t>(t.w) * t.h * 4);
        scaled.forget(t.tex.get());
        if (o.kind == Kind::SLICED)
            sliced_.erase(o.key);
        else if (o.kind == Kind::SHRUNK)
            shrunk_.erase(o.name);
        else
            sprites_.erase(o.name);
    }
}

void SpriteCache::warnOnce(const std::string& key, const std::string& line) {
    if (warned_.insert(key).second) logWarning(line);
}

// warned_ also holds sprites of the book whose file would not load; those are found in the book
// and not counted.
size_t SpriteCache::unknownCount() const {
    size_t n = 0;
    for (auto& w : warned_) n += book_.find(w) ? 0 : 1;
    return n;
}

void SpriteCache::decodeAhead(const std::vector<std::string>& names) {
    for (const std::string& name : names) {
        const SpriteEntry* e = book_.find(name);
        // Unknown names are passed over silently here; sprite() warns about them once they are
        // drawn.
        if (!e || ahead_.has(name)) continue;
        // The path is copied into the job, which therefore does not depend on the book's entry
        // while it runs.
        ahead_.submit(name, [file = e->file] { return SurfacePtr(IMG_Load(file.c_str())); });
    }
}

// Null has two meanings, so callers look at resized_ afterwards to tell a missing copy from one
// just given up.
const Texture* SpriteCache::keptShrunk(const std::string& key, int w, int h) {
    auto it = shrunk_.find(key);
    if (it == shrunk_.end()) return nullptr;
    if (it->second.w == w && it->second.h == h) {
        it->second.used = frame_;
        return &it->second;
    }
    // A second size: from now on the whole picture, resampled per size by the renderer.
    resized_.insert(key);
    bytes_ -= std::min(bytes_, static_cast<size_t>(it->second.w) * it->second.h * 4);
    // The texture is parked, not destroyed, because ScaledTextures may hold copies under its
    // address until endFrame forgets them.
    gone_.push_back(std::move(it->second.tex));
    shrunk_.erase(it);
    return nullptr;
}

// Tries the cheapest source first: pixels kept from a recent shrink or a finished job, then the
// job itself, then the file. The caller becomes the owner, so the same picture is not found here
// twice.
SurfacePtr SpriteCache::decode(const std::string& name, const SpriteEntry& e) {
    if (auto kept = decoded_.find(name); kept != decoded_.end()) {
        SurfacePtr s = std::move(kept->second.pixels);
        decoded_.erase(kept);
        // A job that failed leaves a null picture; falling through loads the file again on this
        // thread, where IMG_GetError can report the reason.
        if (s) return s;
    }
    SurfacePtr raw;
    if (auto ahead = ahead_.take(name)) raw = std::move(*ahead);
    if (!raw) raw.reset(IMG_Load(e.file.c_str()));
    if (!raw) {
        warnOnce(name, "renderer: sprite \"" + name + "\": cannot load " + e.file.string() + ": " +
                           IMG_GetError());
        return nullptr;
    }
    return raw;
}

const Texture* SpriteCache::whole(const std::string& name, SurfacePtr pixels) {
    Texture t;
    pixels = toArgb(std::move(pixels));
    if (pixels) t = makeTexture(ren_, pixels.get(), true);
    t.used = frame_;
    if (t.tex) bytes_ += static_cast<size_t>(t.w) * t.h * 4;
    // A failure is stored too, as an entry with a null tex, so sprite() answers null from then on
    // without reading the file again.
    auto& slot = sprites_[name] = std::move(t);
    return slot.tex ? &slot : nullptr;
}

const Texture* SpriteCache::sprite(const std::string& name) {
    if (auto it = sprites_.find(name); it != sprites_.end()) {
        it->second.used = frame_;
        return it->second.tex ? &it->second : nullptr;
    }
    const SpriteEntry* e = book_.find(name);
    if (!e) {
        warnOnce(name, "renderer: sprite \"" + name + "\" is not in the sprite book");
        sprites_[name] = Texture{};
        return nullptr;
    }
    return whole(name, decode(name, *e));
}

// A 1080 x 1920 sprite first asked for at 540 x 960 is shrunk to that. If the next frame wants 500
// x 889, keptShrunk gives up the copy and the whole picture is made from the pixels still in
// decoded_.
const Texture* SpriteCache::sprite(const std::string& name, int w, int h) {
    const SpriteEntry* e = book_.find(name);
    // The whole picture: drawn at its size or larger, already made, or drawn at changing sizes.
    if (!e || w <= 0 || h <= 0 || w >= e->w || h >= e->h || sprites_.count(name) ||
        resized_.count(name))
        return sprite(name);
    if (const Texture* t = keptShrunk(name, w, h)) return t;
    // keptShrunk has just added the name if the size differed, so this second check is not
    // redundant.
    if (resized_.count(name)) return sprite(name);
    SurfacePtr pixels = decode(name, *e);
    // When the file's size differs from the book's, the comparison above was made with the wrong
    // size, so the picture is used whole.
    if (!pixels || pixels->w != e->w || pixels->h != e->h) return whole(name, std::move(pixels));
    const uint32_t format = pixels->format->format;
    if (format != SDL_PIXELFORMAT_ARGB8888 && format != SDL_PIXELFORMAT_ABGR8888)
        pixels = toArgb(std::move(pixels));  // shrink reads the two 32-bit orders
    SurfacePtr small = shrink(pixels.get(), w, h);
    if (!small) return whole(name, std::move(pixels));
    Texture t = makeTexture(ren_, small.get(), true);
    if (!t.tex) return whole(name, std::move(pixels));
    t.used = frame_;
    bytes_ += static_cast<size_t>(w) * h * 4;
    // The full pixels move here only after the shrunk texture exists; until then each fallback
    // still needs them.
    decoded_[name] = {std::move(pixels), frame_};
    return &(shrunk_[name] = std::move(t));
}

// Works on pixels already in memory, so unlike sprite() it keeps no decoded copy for a second
// size. Failures are not recorded, and a later call simply tries again.
const Texture* SpriteCache::remote(const std::string& url, RemoteImages& images, int w, int h) {
    if (images.revision() != remoteRevision_) {
        remoteRevision_ = images.revision();
        // A fresher copy of an image came in: the textures made from addresses are made again.
        for (auto* kept : {&sprites_, &shrunk_})
            for (auto it = kept->begin(); it != kept->end();) {
                if (!RemoteImages::isAddress(it->first)) {
                    ++it;
                    continue;
                }
                // Sprites of the book share these maps but are skipped above; only entries keyed
                // by an address are uncounted and parked for endFrame.
                bytes_ -= std::min(bytes_, static_cast<size_t>(it->second.w) * it->second.h * 4);
                gone_.push_back(std::move(it->second.tex));
                it = kept->erase(it);
            }
    }
    if (auto it = sprites_.find(url); it != sprites_.end()) {
        it->second.used = frame_;
        return &it->second;
    }
    const bool small = w > 0 && h > 0 && !resized_.count(url);
    if (const Texture* t = small ? keptShrunk(url, w, h) : nullptr) return t;
    const RemoteImages::Image* img = images.find(url);
    if (!img) return nullptr;
    // This surface borrows the image's pixels without copying or freeing them, so img must outlive
    // it. They are only read, which makes the const_cast harmless.
    SurfacePtr s(SDL_CreateRGBSurfaceWithFormatFrom(const_cast<uint32_t*>(img->argb.data()), img->w,
                                                    img->h, 32, img->w * 4,
                                                    SDL_PIXELFORMAT_ARGB8888));
    if (!s) return nullptr;
    // Drawn smaller, shrunk as a sprite of the book is; the pixels stay with RemoteImages.
    if (small && !resized_.count(url) && w < img->w && h < img->h)
        if (SurfacePtr less = shrink(s.get(), w, h))
            if (Texture t = makeTexture(ren_, less.get(), true); t.tex) {
                t.used = frame_;
                bytes_ += static_cast<size_t>(w) * h * 4;
                return &(shrunk_[url] = std::move(t));
            }
    Texture t = makeTexture(ren_, s.get(), true);
    if (!t.tex) return nullptr;
    t.used = frame_;
    bytes_ += static_cast<size_t>(t.w) * t.h * 4;
    return &(sprites_[url] = std::move(t));
}

// The entry must have its slice set, as it is dereferenced unchecked. The decoded source stays in
// sources_, so a new size, or one evicted earlier, is built without reading the file again.
const Texture* SpriteCache::sliced(const std::string& name, const SpriteEntry& e, int w, int h) {
    auto key = std::make_tuple(name, w, h);
    if (auto it = sliced_.find(key); it != sliced_.end()) {
        it->second.used = frame_;
        return &it->second;
    }
    Source& source = sources_[name];
    if (!source.pixels) {
        source.pixels = toArgb(decode(name, e));
        if (!source.pixels) return nullptr;
        // The blits below then copy the source's alpha as it is instead of blending it onto the
        // clear target.
        SDL_SetSurfaceBlendMode(source.pixels.get(), SDL_BLENDMODE_NONE);
        Texture seen;
        inspect(source.pixels.get(), seen);
        source.solid = seen.solid;
    }
    SDL_Surface* src = source.pixels.get();
    const auto& in = *e.slice;  // left, top, right, bottom
    int ox[4], ix[4], oy[4], iy[4];
    spans(src->w, in[0], in[2], w, ox, ix);
    spans(src->h, in[1], in[3], h, oy, iy);
    // A part of the target no part of the source lands on stays clear.
    bool covered = true;
    // A source 20 wide with insets of 10 and 10 has no middle. Drawn 30 wide, the middle 10 pixels
    // stay clear, so even a single-colour source must not take the shortcut.
    for (int i = 0; i < 3; ++i)
        covered = covered && (ox[i + 1] <= ox[i] || ix[i + 1] > ix[i]) &&
                  (oy[i + 1] <= oy[i] || iy[i + 1] > iy[i]);
    if (source.solid && covered) {
        // Stretched, a single colour stays that colour: one pixel of it stands for w x h.
        SurfacePtr one(SDL_CreateRGBSurfaceWithFormat(0, 1, 1, 32, SDL_PIXELFORMAT_ARGB8888));
        if (!one) return nullptr;
        *static_cast<uint32_t*>(one->pixels) = *source.solid;
        Texture t = makeTexture(ren_, one.get(), true);
        if (!t.tex) return nullptr;
        // makeTexture set the size to 1 x 1; the drawn size replaces it, so that endFrame later
        // subtracts the same number of bytes as is added here.
        t.w = w, t.h = h, t.used = frame_;
        // Counted at the size it stands for, so that the budget trims what it trimmed before
        // (a sprite evicted or kept decides whether its next size is shrunk or resampled).
        bytes_ += static_cast<size_t>(w) * h * 4;
        return &(sliced_[key] = std::move(t));
    }
    SurfacePtr dst(SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_ARGB8888));
    if (!dst) return nullptr;
    SDL_FillRect(dst.get(), nullptr, 0);
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c) {
            // With a 30 x 30 source, insets of 10 and a 100 x 50 target, the corners stay 10 x 10
            // and the centre is stretched from 10 x 10 to 80 x 30.
            SDL_Rect s{ix[c], iy[r], ix[c + 1] - ix[c], iy[r + 1] - iy[r]};
            SDL_Rect d{ox[c], oy[r], ox[c + 1] - ox[c], oy[r + 1] - oy[r]};
            // Insets that meet, or a target too small for a middle, leave empty parts with nothing
            // to copy.
            if (s.w <= 0 || s.h <= 0 || d.w <= 0 || d.h <= 0) continue;
            SDL_BlitScaled(src, &s, dst.get(), &d);
        }
    Texture t = makeTexture(ren_, dst.get(), true);
    if (!t.tex) return nullptr;
    t.used = frame_;
    bytes_ += static_cast<size_t>(w) * h * 4;
    return &(sliced_[key] = std::move(t));
}

}  // namespace xq
