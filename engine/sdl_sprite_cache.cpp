#include "engine/sdl_sprite_cache.h"

#include <SDL2/SDL_image.h>

#include <algorithm>
#include <string>
#include <tuple>
#include <vector>

#include "engine/log.h"

namespace xq {

namespace {

// Opaque and single-colour sprites take the fast paths of the software blitter.
void inspect(SDL_Surface* s, Texture& t) {
    if (SDL_MUSTLOCK(s)) return;
    const auto* px = static_cast<const uint8_t*>(s->pixels);
    uint32_t first = *reinterpret_cast<const uint32_t*>(px);
    bool opaque = true, solid = true;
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
    int inset = 0;
    for (int y = 0; y < s->h; ++y) {
        const auto* row = reinterpret_cast<const uint32_t*>(px + static_cast<size_t>(y) * s->pitch);
        for (int x = 0; x < s->w; ++x)
            if ((row[x] >> 24) != 0xff)
                inset = std::max(inset, std::min({x, s->w - 1 - x, y, s->h - 1 - y}) + 1);
    }
    if (inset * 4 <= std::min(s->w, s->h)) t.opaqueInset = inset;
}

// Rectangles of the three columns/rows of a 9-slice along one axis.
void spans(int src, int lo, int hi, int dst, int out[4], int in[4]) {
    // A target smaller than both insets shrinks the insets in proportion.
    float k = lo + hi > dst && lo + hi > 0 ? static_cast<float>(dst) / (lo + hi) : 1.0f;
    int dlo = static_cast<int>(lo * k), dhi = static_cast<int>(hi * k);
    in[0] = 0, in[1] = lo, in[2] = src - hi, in[3] = src;
    out[0] = 0, out[1] = dlo, out[2] = dst - dhi, out[3] = dst;
}

// The PNG in the target's own format, so blits never convert pixels.
SurfacePtr loadArgb(const std::filesystem::path& file) {
    SurfacePtr raw(IMG_Load(file.c_str()));
    if (!raw) return nullptr;
    return SurfacePtr(SDL_ConvertSurfaceFormat(raw.get(), SDL_PIXELFORMAT_ARGB8888, 0));
}

}  // namespace

Texture makeTexture(SDL_Renderer* ren, SDL_Surface* s, bool inspectPixels) {
    Texture t;
    t.tex.reset(SDL_CreateTextureFromSurface(ren, s));
    t.w = s->w, t.h = s->h;
    if (inspectPixels) inspect(s, t);
    if (t.tex)
        SDL_SetTextureBlendMode(t.tex.get(), t.opaque ? SDL_BLENDMODE_NONE : SDL_BLENDMODE_BLEND);
    return t;
}

SDL_Texture* ScaledTextures::get(const Texture& t, int w, int h) {
    auto key = std::make_tuple(t.tex.get(), w, h);
    if (auto it = scaled_.find(key); it != scaled_.end()) return it->second.get();
    size_t size = static_cast<size_t>(w) * h * 4;
    if (scaled_.size() > 2048 || bytes_ + size > kBudget) clear();
    TexturePtr out(
        SDL_CreateTexture(ren_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_TARGET, w, h));
    if (!out) return nullptr;
    SDL_Texture* before = SDL_GetRenderTarget(ren_);
    SDL_Rect clip;
    bool clipped = SDL_RenderIsClipEnabled(ren_);
    SDL_RenderGetClipRect(ren_, &clip);
    SDL_SetRenderTarget(ren_, out.get());
    SDL_SetTextureBlendMode(t.tex.get(), SDL_BLENDMODE_NONE);
    SDL_SetTextureColorMod(t.tex.get(), 255, 255, 255);
    SDL_SetTextureAlphaMod(t.tex.get(), 255);
    SDL_RenderCopy(ren_, t.tex.get(), nullptr, nullptr);
    SDL_SetTextureBlendMode(t.tex.get(), t.opaque ? SDL_BLENDMODE_NONE : SDL_BLENDMODE_BLEND);
    SDL_SetRenderTarget(ren_, before);
    SDL_RenderSetClipRect(ren_, clipped ? &clip : nullptr);
    SDL_SetTextureBlendMode(out.get(), t.opaque ? SDL_BLENDMODE_NONE : SDL_BLENDMODE_BLEND);
    bytes_ += size;
    return (scaled_[key] = std::move(out)).get();
}

const std::vector<uint32_t>* ScaledTextures::pixels(SDL_Texture* tex) {
    if (auto it = pixels_.find(tex); it != pixels_.end()) return &it->second;
    int w = 0, h = 0;
    if (SDL_QueryTexture(tex, nullptr, nullptr, &w, &h) != 0) return nullptr;
    bool made = false;
    for (auto& [key, t] : scaled_) made = made || t.get() == tex;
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

void ScaledTextures::forget(SDL_Texture* tex) {
    for (auto it = scaled_.begin(); it != scaled_.end();) {
        if (std::get<0>(it->first) != tex) {
            ++it;
            continue;
        }
        forget(it->second.get());  // what was made from the copy
        if (auto px = pixels_.find(it->second.get()); px != pixels_.end()) {
            bytes_ -= std::min(bytes_, px->second.size() * 4);
            pixels_.erase(px);
        }
        bytes_ -= std::min(
            bytes_, static_cast<size_t>(std::get<1>(it->first)) * std::get<2>(it->first) * 4);
        it = scaled_.erase(it);
    }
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

void SpriteCache::endFrame(ScaledTextures& scaled) {
    const uint64_t now = frame_++;
    if (bytes_ <= kBudget) return;
    struct Old {
        uint64_t used;
        bool sliced;
        std::string name;
        std::tuple<std::string, int, int> key;
    };
    std::vector<Old> old;
    for (auto& [name, t] : sprites_)
        if (t.tex && t.used < now) old.push_back({t.used, false, name, {}});
    for (auto& [key, t] : sliced_)
        if (t.tex && t.used < now) old.push_back({t.used, true, "", key});
    std::sort(old.begin(), old.end(), [](const Old& a, const Old& b) { return a.used < b.used; });
    for (const Old& o : old) {
        if (bytes_ <= kBudget) break;
        Texture& t = o.sliced ? sliced_[o.key] : sprites_[o.name];
        bytes_ -= std::min(bytes_, static_cast<size_t>(t.w) * t.h * 4);
        scaled.forget(t.tex.get());
        if (o.sliced)
            sliced_.erase(o.key);
        else
            sprites_.erase(o.name);
    }
}

void SpriteCache::warnOnce(const std::string& key, const std::string& line) {
    if (warned_.insert(key).second) logWarning(line);
}

size_t SpriteCache::unknownCount() const {
    size_t n = 0;
    for (auto& w : warned_) n += book_.find(w) ? 0 : 1;
    return n;
}

const Texture* SpriteCache::sprite(const std::string& name) {
    if (auto it = sprites_.find(name); it != sprites_.end()) {
        it->second.used = frame_;
        return it->second.tex ? &it->second : nullptr;
    }
    Texture t;
    const SpriteEntry* e = book_.find(name);
    if (!e) {
        warnOnce(name, "renderer: sprite \"" + name + "\" is not in the sprite book");
    } else if (SDL_Surface* raw = IMG_Load(e->file.c_str())) {
        SurfacePtr s(SDL_ConvertSurfaceFormat(raw, SDL_PIXELFORMAT_ARGB8888, 0));
        SDL_FreeSurface(raw);
        if (s) t = makeTexture(ren_, s.get(), true);
    } else {
        warnOnce(name, "renderer: sprite \"" + name + "\": cannot load " + e->file.string() + ": " +
                           IMG_GetError());
    }
    t.used = frame_;
    if (t.tex) bytes_ += static_cast<size_t>(t.w) * t.h * 4;
    auto& slot = sprites_[name] = std::move(t);
    return slot.tex ? &slot : nullptr;
}

const Texture* SpriteCache::remote(const std::string& url, RemoteImages& images) {
    if (auto it = sprites_.find(url); it != sprites_.end()) {
        it->second.used = frame_;
        return &it->second;
    }
    const RemoteImages::Image* img = images.find(url);
    if (!img) return nullptr;
    SurfacePtr s(SDL_CreateRGBSurfaceWithFormatFrom(const_cast<uint32_t*>(img->argb.data()), img->w,
                                                    img->h, 32, img->w * 4,
                                                    SDL_PIXELFORMAT_ARGB8888));
    if (!s) return nullptr;
    Texture t = makeTexture(ren_, s.get(), true);
    if (!t.tex) return nullptr;
    t.used = frame_;
    bytes_ += static_cast<size_t>(t.w) * t.h * 4;
    return &(sprites_[url] = std::move(t));
}

const Texture* SpriteCache::sliced(const std::string& name, const SpriteEntry& e, int w, int h) {
    auto key = std::make_tuple(name, w, h);
    if (auto it = sliced_.find(key); it != sliced_.end()) {
        it->second.used = frame_;
        return &it->second;
    }
    SurfacePtr& src = sources_[name];
    if (!src) {
        src = loadArgb(e.file);
        if (!src) return nullptr;
        SDL_SetSurfaceBlendMode(src.get(), SDL_BLENDMODE_NONE);
    }
    SurfacePtr dst(SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_ARGB8888));
    if (!dst) return nullptr;
    SDL_FillRect(dst.get(), nullptr, 0);
    const auto& in = *e.slice;  // left, top, right, bottom
    int ox[4], ix[4], oy[4], iy[4];
    spans(src->w, in[0], in[2], w, ox, ix);
    spans(src->h, in[1], in[3], h, oy, iy);
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c) {
            SDL_Rect s{ix[c], iy[r], ix[c + 1] - ix[c], iy[r + 1] - iy[r]};
            SDL_Rect d{ox[c], oy[r], ox[c + 1] - ox[c], oy[r + 1] - oy[r]};
            if (s.w <= 0 || s.h <= 0 || d.w <= 0 || d.h <= 0) continue;
            SDL_BlitScaled(src.get(), &s, dst.get(), &d);
        }
    // A stretched plain sprite (a mask) takes the solid-fill path.
    Texture t = makeTexture(ren_, dst.get(), true);
    if (!t.tex) return nullptr;
    t.used = frame_;
    bytes_ += static_cast<size_t>(w) * h * 4;
    return &(sliced_[key] = std::move(t));
}

}  // namespace xq
