#include "engine/sdl_renderer.h"

#include <SDL2/SDL.h>
#include <SDL2/SDL_image.h>
#include <SDL2/SDL_ttf.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <map>
#include <optional>
#include <set>
#include <tuple>

#include "engine/engine.h"
#include "engine/log.h"
#include "engine/sprite_book.h"
#include "engine/text_metrics.h"

namespace xq {

namespace {

struct Texture {
    SDL_Texture* tex = nullptr;
    int w = 0, h = 0;
    bool opaque = false;
    // Every pixel further than this from each edge is opaque (0: none known): such a sprite is
    // blitted as an opaque interior plus blended borders, which the software blitter does fast.
    int opaqueInset = 0;
    std::optional<uint32_t> solid;  // every pixel this ARGB colour: drawn as a filled rectangle
};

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

using TextKey = std::tuple<std::string, int, uint32_t, TextFace>;

uint8_t byte(float v) {
    return static_cast<uint8_t>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255));
}

uint32_t rgba(const Colour& c) {
    return uint32_t(byte(c.r)) << 24 | uint32_t(byte(c.g)) << 16 | uint32_t(byte(c.b)) << 8 |
           byte(c.a);
}

// Rectangles of the three columns/rows of a 9-slice along one axis.
void spans(int src, int lo, int hi, int dst, int out[4], int in[4]) {
    // A target smaller than both insets shrinks the insets in proportion.
    float k = lo + hi > dst && lo + hi > 0 ? static_cast<float>(dst) / (lo + hi) : 1.0f;
    int dlo = static_cast<int>(lo * k), dhi = static_cast<int>(hi * k);
    in[0] = 0, in[1] = lo, in[2] = src - hi, in[3] = src;
    out[0] = 0, out[1] = dlo, out[2] = dst - dhi, out[3] = dst;
}

}  // namespace

struct SdlRenderer::Impl {
    bool window = false;
    SDL_Window* win = nullptr;
    SDL_Renderer* ren = nullptr;
    SDL_Surface* surface = nullptr;  // offscreen target
    bool videoInit = false, ttfInit = false;
    bool background = false;
    SpriteBook book;
    std::map<std::string, Texture> sprites;       // by sprite name; tex null: unusable
    std::map<std::string, SDL_Surface*> sources;  // PNGs of sliced sprites
    std::map<std::tuple<std::string, int, int>, Texture> sliced;
    std::map<TextKey, Texture> texts;
    // Software renderer: textures pre-scaled to their drawn size, so frames blit 1:1.
    std::map<std::tuple<SDL_Texture*, int, int>, SDL_Texture*> scaled;
    std::map<std::pair<TextFace, int>, TTF_Font*> fonts;
    std::string sansFile, serifFile;
    int sansIndex = 0, serifIndex = 0;
    std::set<std::string> warned;

    ~Impl() { dropTextures(); }

    void dropTextures() {
        for (auto& [k, t] : sprites)
            if (t.tex) SDL_DestroyTexture(t.tex);
        for (auto& [k, t] : sliced) SDL_DestroyTexture(t.tex);
        for (auto& [k, t] : texts) SDL_DestroyTexture(t.tex);
        for (auto& [k, t] : scaled) SDL_DestroyTexture(t);
        sprites.clear(), sliced.clear(), texts.clear(), scaled.clear();
    }

    void warnOnce(const std::string& key, const std::string& line) {
        if (warned.insert(key).second) logWarning(line);
    }

    void resolveFonts(const EngineConfig& config) {
        sansFile = config.fontFile;
        if (sansFile.empty())
            if (const char* env = std::getenv("XIANGQI_FONT"); env && *env) sansFile = env;
        if (sansFile.empty()) sansFile = findCjkFont(&sansIndex, false);
        serifFile = findCjkFont(&serifIndex, true);
        std::error_code ec;
        if (sansFile.empty() || !std::filesystem::is_regular_file(sansFile, ec))
            throw FontError("no CJK font found" + (sansFile.empty() ? "" : " at " + sansFile) +
                            ": install the Debian package fonts-noto-cjk or set the font file");
        if (serifFile.empty()) {
            if (config.fontFile.empty())
                throw FontError(
                    "no Noto Serif CJK font found: install the Debian package fonts-noto-cjk");
            // A configured font stands in for both faces.
            logWarning("renderer: no Noto Serif CJK font; serif texts use " + sansFile);
            serifFile = sansFile, serifIndex = sansIndex;
        }
    }

    TTF_Font* font(TextFace face, int px) {
        auto key = std::make_pair(face, px);
        if (auto it = fonts.find(key); it != fonts.end()) return it->second;
        bool serif = face == TextFace::Serif;
        const std::string& f = serif ? serifFile : sansFile;
        TTF_Font* ft = TTF_OpenFontIndex(f.c_str(), px, serif ? serifIndex : sansIndex);
        if (!ft) throw FontError("cannot open font " + f + ": " + TTF_GetError());
        fonts[key] = ft;
        return ft;
    }

    void closeFonts() {
        for (auto& [k, f] : fonts) TTF_CloseFont(f);
        fonts.clear();
    }

    void makeOffscreen(int w, int h) {
        dropTextures();
        if (ren) SDL_DestroyRenderer(ren);
        if (surface) SDL_FreeSurface(surface);
        surface = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_ARGB8888);
        if (!surface) throw RendererError(std::string("offscreen surface: ") + SDL_GetError());
        ren = SDL_CreateSoftwareRenderer(surface);
        if (!ren) throw RendererError(std::string("software renderer: ") + SDL_GetError());
    }

    const Texture* sprite(const std::string& name) {
        if (auto it = sprites.find(name); it != sprites.end())
            return it->second.tex ? &it->second : nullptr;
        Texture t;
        const SpriteEntry* e = book.find(name);
        if (!e) {
            warnOnce(name, "renderer: sprite \"" + name + "\" is not in the sprite book");
        } else if (SDL_Surface* raw = IMG_Load(e->file.c_str())) {
            // The target's own format, so blits never convert pixels.
            SDL_Surface* s = SDL_ConvertSurfaceFormat(raw, SDL_PIXELFORMAT_ARGB8888, 0);
            SDL_FreeSurface(raw);
            if (s) {
                t = {SDL_CreateTextureFromSurface(ren, s), s->w, s->h, false, 0, std::nullopt};
                inspect(s, t);
                SDL_FreeSurface(s);
            }
            if (t.tex)
                SDL_SetTextureBlendMode(t.tex, t.opaque ? SDL_BLENDMODE_NONE : SDL_BLENDMODE_BLEND);
        } else {
            warnOnce(name, "renderer: sprite \"" + name + "\": cannot load " + e->file.string() +
                               ": " + IMG_GetError());
        }
        auto& slot = sprites[name] = t;
        return slot.tex ? &slot : nullptr;
    }

    // The sliced sprite stretched to w x h pixels, built once per size.
    const Texture* slicedSprite(const std::string& name, const SpriteEntry& e, int w, int h) {
        auto key = std::make_tuple(name, w, h);
        if (auto it = sliced.find(key); it != sliced.end()) return &it->second;
        SDL_Surface*& src = sources[name];
        if (!src) {
            SDL_Surface* raw = IMG_Load(e.file.c_str());
            if (!raw) return nullptr;
            src = SDL_ConvertSurfaceFormat(raw, SDL_PIXELFORMAT_ARGB8888, 0);
            SDL_FreeSurface(raw);
            if (!src) return nullptr;
            SDL_SetSurfaceBlendMode(src, SDL_BLENDMODE_NONE);
        }
        SDL_Surface* dst = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_ARGB8888);
        if (!dst) return nullptr;
        SDL_FillRect(dst, nullptr, 0);
        const auto& in = *e.slice;  // left, top, right, bottom
        int ox[4], ix[4], oy[4], iy[4];
        spans(src->w, in[0], in[2], w, ox, ix);
        spans(src->h, in[1], in[3], h, oy, iy);
        for (int r = 0; r < 3; ++r)
            for (int c = 0; c < 3; ++c) {
                SDL_Rect s{ix[c], iy[r], ix[c + 1] - ix[c], iy[r + 1] - iy[r]};
                SDL_Rect d{ox[c], oy[r], ox[c + 1] - ox[c], oy[r + 1] - oy[r]};
                if (s.w <= 0 || s.h <= 0 || d.w <= 0 || d.h <= 0) continue;
                SDL_BlitScaled(src, &s, dst, &d);
            }
        Texture t{SDL_CreateTextureFromSurface(ren, dst), w, h, false, 0, std::nullopt};
        inspect(dst, t);  // a stretched plain sprite (a mask) takes the solid-fill path
        SDL_FreeSurface(dst);
        if (!t.tex) return nullptr;
        SDL_SetTextureBlendMode(t.tex, t.opaque ? SDL_BLENDMODE_NONE : SDL_BLENDMODE_BLEND);
        return &(sliced[key] = t);
    }

    static const char* alignTag(TextAlign a) {
        return a == TextAlign::Left ? "\x01L" : a == TextAlign::Right ? "\x01R" : "\x01C";
    }

    const Texture* text(const Text& tx, int px) {
        TextKey key{tx.value + (tx.value.find('\n') == std::string::npos ? "" : alignTag(tx.align)),
                    px, rgba(tx.colour), tx.face};
        if (auto it = texts.find(key); it != texts.end()) return &it->second;
        // Animated sizes make new entries every frame; start over rather than grow forever.
        if (texts.size() > 1024) {
            dropScaled();
            for (auto& [k, t] : texts) SDL_DestroyTexture(t.tex);
            texts.clear();
        }
        SDL_Color c{byte(tx.colour.r), byte(tx.colour.g), byte(tx.colour.b), 255};
        TTF_Font* f = font(tx.face, px);
        SDL_Surface* s = nullptr;
        if (tx.value.find('\n') == std::string::npos) {
            s = TTF_RenderUTF8_Blended(f, tx.value.c_str(), c);
        } else {
            // Lines break only at "\n" (wrap length 0), aligned like the text.
            TTF_SetFontWrappedAlign(f, tx.align == TextAlign::Left    ? TTF_WRAPPED_ALIGN_LEFT
                                       : tx.align == TextAlign::Right ? TTF_WRAPPED_ALIGN_RIGHT
                                                                      : TTF_WRAPPED_ALIGN_CENTER);
            s = TTF_RenderUTF8_Blended_Wrapped(f, tx.value.c_str(), c, 0);
        }
        if (!s) return nullptr;
        Texture t{SDL_CreateTextureFromSurface(ren, s), s->w, s->h, false, 0, std::nullopt};
        SDL_FreeSurface(s);
        if (!t.tex) return nullptr;
        SDL_SetTextureBlendMode(t.tex, SDL_BLENDMODE_BLEND);
        return &(texts[key] = t);
    }

    void dropScaled() {
        for (auto& [k, t] : scaled) SDL_DestroyTexture(t);
        scaled.clear();
    }

    // The texture resampled once to w x h (linear), or null when that is not possible.
    SDL_Texture* scaledTexture(const Texture& t, int w, int h) {
        auto key = std::make_tuple(t.tex, w, h);
        if (auto it = scaled.find(key); it != scaled.end()) return it->second;
        if (scaled.size() > 2048) dropScaled();  // tweened sizes must not grow it forever
        SDL_Texture* out =
            SDL_CreateTexture(ren, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_TARGET, w, h);
        if (!out) return nullptr;
        SDL_Texture* before = SDL_GetRenderTarget(ren);
        SDL_Rect clip;
        bool clipped = SDL_RenderIsClipEnabled(ren);
        SDL_RenderGetClipRect(ren, &clip);
        SDL_SetRenderTarget(ren, out);
        SDL_SetTextureBlendMode(t.tex, SDL_BLENDMODE_NONE);
        SDL_SetTextureColorMod(t.tex, 255, 255, 255);
        SDL_SetTextureAlphaMod(t.tex, 255);
        SDL_RenderCopy(ren, t.tex, nullptr, nullptr);
        SDL_SetTextureBlendMode(t.tex, t.opaque ? SDL_BLENDMODE_NONE : SDL_BLENDMODE_BLEND);
        SDL_SetRenderTarget(ren, before);
        SDL_RenderSetClipRect(ren, clipped ? &clip : nullptr);
        SDL_SetTextureBlendMode(out, t.opaque ? SDL_BLENDMODE_NONE : SDL_BLENDMODE_BLEND);
        scaled[key] = out;
        return out;
    }

    // Clip rectangle in screen pixels from the clipping ancestors; false when nothing shows.
    bool clipFor(Node* n, const Screen& screen, SDL_Rect& out, bool& any) {
        any = false;
        float x0 = 0, y0 = 0, x1 = 0, y1 = 0;
        for (Node* up = n->parent(); up; up = up->parent()) {
            if (!up->clipsChildren()) continue;
            Rect r = up->hitRect();
            Vec2 a = screen.toPixels({r.x, r.y + r.h}), b = screen.toPixels({r.x + r.w, r.y});
            if (!any) {
                x0 = a.x, y0 = a.y, x1 = b.x, y1 = b.y, any = true;
            } else {
                x0 = std::max(x0, a.x), y0 = std::max(y0, a.y);
                x1 = std::min(x1, b.x), y1 = std::min(y1, b.y);
            }
        }
        if (!any) return true;
        out = {static_cast<int>(std::floor(x0)), static_cast<int>(std::floor(y0)),
               static_cast<int>(std::ceil(x1 - x0)), static_cast<int>(std::ceil(y1 - y0))};
        return out.w > 0 && out.h > 0;
    }

    void drawTexture(const Texture& t, const Node* n, float w, float h, float pivotX,
                     const Screen& screen, Colour tint) {
        Affine m = n->worldTransform();
        float sx = std::hypot(m.a, m.b), sy = std::hypot(m.c, m.d);
        bool mirrored = m.a * m.d - m.b * m.c < 0;
        float degrees = std::atan2(m.b, m.a) * 180.0f / static_cast<float>(M_PI);
        float k = static_cast<float>(screen.width) / screen.viewWidth() / kPixelsPerUnit;
        float dw = w * sx * k, dh = h * sy * k;
        Vec2 c = screen.toPixels({m.tx, m.ty});
        SDL_FRect dst{c.x - dw * pivotX, c.y - dh / 2, dw, dh};
        SDL_FPoint pivot{dw * pivotX, dh / 2};
        SDL_Texture* tex = t.tex;
        bool upright = std::abs(degrees) < 0.01f && !mirrored;
        if (t.solid && upright) {
            uint32_t c = *t.solid;
            auto mul = [](uint32_t v, float f) {
                return static_cast<uint8_t>(std::lround(v * std::clamp(f, 0.0f, 1.0f)));
            };
            const uint8_t alpha = mul(c >> 24, tint.a);
            if (alpha == 0) return;  // a clear sprite (an empty point) shows nothing
            const uint8_t r = mul(c >> 16 & 0xff, tint.r), g = mul(c >> 8 & 0xff, tint.g),
                          b = mul(c & 0xff, tint.b);
            if (!window && SDL_GetRenderTarget(ren) == nullptr) {
                blendFill(dst, r, g, b, alpha);
                return;
            }
            SDL_SetRenderDrawBlendMode(ren, SDL_BLENDMODE_BLEND);
            SDL_SetRenderDrawColor(ren, r, g, b, alpha);
            SDL_RenderFillRectF(ren, &dst);
            return;
        }
        if (!window && upright) {
            // Software blits are fast only 1:1 and without the rotation path.
            SDL_Rect r{static_cast<int>(std::lround(dst.x)), static_cast<int>(std::lround(dst.y)),
                       static_cast<int>(std::lround(dw)), static_cast<int>(std::lround(dh))};
            if (r.w <= 0 || r.h <= 0) return;
            if (r.w != t.w || r.h != t.h)
                if (SDL_Texture* s = scaledTexture(t, r.w, r.h)) tex = s;
            SDL_SetTextureColorMod(tex, byte(tint.r), byte(tint.g), byte(tint.b));
            SDL_SetTextureAlphaMod(tex, byte(tint.a));
            if (t.opaque)
                SDL_SetTextureBlendMode(tex,
                                        tint.a >= 1 ? SDL_BLENDMODE_NONE : SDL_BLENDMODE_BLEND);
            if (!t.opaque && t.opaqueInset > 0 && tint.a >= 1 && copyMostlyOpaque(t, tex, r))
                return;
            SDL_RenderCopy(ren, tex, nullptr, &r);
            return;
        }
        SDL_SetTextureColorMod(tex, byte(tint.r), byte(tint.g), byte(tint.b));
        SDL_SetTextureAlphaMod(tex, byte(tint.a));
        if (t.opaque)
            SDL_SetTextureBlendMode(tex, tint.a >= 1 ? SDL_BLENDMODE_NONE : SDL_BLENDMODE_BLEND);
        if (upright)
            SDL_RenderCopyF(ren, tex, nullptr, &dst);
        else
            SDL_RenderCopyExF(ren, tex, nullptr, &dst, -degrees, &pivot,
                              mirrored ? SDL_FLIP_HORIZONTAL : SDL_FLIP_NONE);
    }

    // A translucent solid rectangle (a dialog's dimming mask) written straight into the offscreen
    // surface: SDL's software blended fill is generic and costs several milliseconds a screen.
    void blendFill(const SDL_FRect& f, uint8_t r, uint8_t g, uint8_t b, uint8_t a) {
        SDL_Rect area{static_cast<int>(std::lround(f.x)), static_cast<int>(std::lround(f.y)),
                      static_cast<int>(std::lround(f.w)), static_cast<int>(std::lround(f.h))};
        SDL_Rect bounds{0, 0, surface->w, surface->h}, clip;
        if (SDL_RenderIsClipEnabled(ren)) {
            SDL_RenderGetClipRect(ren, &clip);
            SDL_IntersectRect(&bounds, &clip, &bounds);
        }
        if (!SDL_IntersectRect(&area, &bounds, &area)) return;
        SDL_RenderFlush(ren);  // queued draws land first
        const uint32_t inv = 255 - a;
        const uint32_t pr = r * a, pg = g * a, pb = b * a;
        for (int y = area.y; y < area.y + area.h; ++y) {
            auto* row = reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(surface->pixels) +
                                                    static_cast<size_t>(y) * surface->pitch);
            // (t + 128 + ((t + 128) >> 8)) >> 8 is t / 255 rounded, without a division.
            auto div255 = [](uint32_t t) { return (t + 128 + ((t + 128) >> 8)) >> 8; };
            for (int x = area.x; x < area.x + area.w; ++x) {
                const uint32_t d = row[x];
                const uint32_t nr = div255(pr + (d >> 16 & 0xff) * inv);
                const uint32_t ng = div255(pg + (d >> 8 & 0xff) * inv);
                const uint32_t nb = div255(pb + (d & 0xff) * inv);
                row[x] = 0xff000000u | nr << 16 | ng << 8 | nb;
            }
        }
    }

    // Copies tex (already r's size) as an opaque interior and four blended border strips; false
    // when the borders would meet.
    bool copyMostlyOpaque(const Texture& t, SDL_Texture* tex, const SDL_Rect& r) {
        // Resampling spreads the translucent edge by a pixel.
        int m = static_cast<int>(
                    std::ceil(t.opaqueInset * std::max(float(r.w) / t.w, float(r.h) / t.h))) +
                1;
        if (2 * m >= r.w || 2 * m >= r.h) return false;
        const SDL_Rect parts[5] = {{m, m, r.w - 2 * m, r.h - 2 * m},
                                   {0, 0, r.w, m},
                                   {0, r.h - m, r.w, m},
                                   {0, m, m, r.h - 2 * m},
                                   {r.w - m, m, m, r.h - 2 * m}};
        for (int i = 0; i < 5; ++i) {
            SDL_SetTextureBlendMode(tex, i == 0 ? SDL_BLENDMODE_NONE : SDL_BLENDMODE_BLEND);
            SDL_Rect dst{r.x + parts[i].x, r.y + parts[i].y, parts[i].w, parts[i].h};
            SDL_RenderCopy(ren, tex, &parts[i], &dst);
        }
        SDL_SetTextureBlendMode(tex, SDL_BLENDMODE_BLEND);
        return true;
    }

    void placeholder(const Node* n, const Screen& screen) {
        Vec2 size = n->size().x > 0 && n->size().y > 0 ? n->size() : Vec2{80, 80};
        Vec2 s = n->worldScale();
        float k = static_cast<float>(screen.width) / screen.viewWidth() / kPixelsPerUnit;
        float w = size.x * std::abs(s.x) * k, h = size.y * std::abs(s.y) * k;
        Vec3 p = n->worldPosition();
        Vec2 c = screen.toPixels({p.x, p.y});
        SDL_FRect r{c.x - w / 2, c.y - h / 2, w, h};
        SDL_SetRenderDrawBlendMode(ren, SDL_BLENDMODE_BLEND);
        SDL_SetRenderDrawColor(ren, 255, 0, 255, 160);
        SDL_RenderFillRectF(ren, &r);
        SDL_SetRenderDrawColor(ren, 255, 0, 255, 255);
        SDL_RenderDrawRectF(ren, &r);
    }

    void drawNode(Node* n, const Screen& screen) {
        Colour tint = n->colour();
        if (tint.a <= 0) return;
        if (const Sprite* sp = n->sprite(); sp && !sp->name.empty()) {
            const SpriteEntry* e = book.find(sp->name);
            const Texture* t = nullptr;
            float w = 0, h = 0;
            if (e && sp->mode == SpriteMode::Sliced && e->slice) {
                w = n->size().x > 0 ? n->size().x : e->w;
                h = n->size().y > 0 ? n->size().y : e->h;
                t = slicedSprite(sp->name, *e, std::max(1, static_cast<int>(std::lround(w))),
                                 std::max(1, static_cast<int>(std::lround(h))));
            } else if (e) {
                t = sprite(sp->name);
                // A sliced request on a sprite without insets stretches it whole.
                bool stretch = sp->mode == SpriteMode::Sliced && n->size().x > 0;
                w = stretch ? n->size().x : e->w;
                h = stretch ? n->size().y : e->h;
            } else {
                warnOnce(sp->name, "renderer: sprite \"" + sp->name +
                                       "\" is not in the sprite book (node " + n->path() + ")");
            }
            if (t)
                drawTexture(*t, n, w, h, 0.5f, screen, tint);
            else
                placeholder(n, screen);
        }
        if (const Text* tx = n->text(); tx && !tx->value.empty()) {
            Affine m = n->worldTransform();
            float k = static_cast<float>(screen.width) / screen.viewWidth() / kPixelsPerUnit;
            float sy = std::hypot(m.c, m.d) * k;
            int px = static_cast<int>(std::lround(tx->size * sy));
            if (px < 1 || px > 1000) return;
            const Texture* t = text(*tx, px);
            if (!t) return;
            // Rasterised at the final pixel height: undo the transform's scale.
            float pivot = tx->align == TextAlign::Left    ? 0.0f
                          : tx->align == TextAlign::Right ? 1.0f
                                                          : 0.5f;
            Colour c = tint;
            c.a *= tx->colour.a;
            drawTexture(*t, n, t->w / sy, t->h / sy, pivot, screen, c);
        }
    }

    void drawFrame(Engine& engine) {
        const Screen& screen = engine.screen();
        if (!window && (surface->w != screen.width || surface->h != screen.height))
            makeOffscreen(screen.width, screen.height);
        SDL_RenderSetClipRect(ren, nullptr);
        SDL_SetRenderDrawColor(ren, 0, 0, 0, 255);
        SDL_RenderClear(ren);
        bool clipped = false;
        for (Node* n : drawOrder(engine.root(), engine.layers())) {
            if (!n->sprite() && !n->text()) continue;
            SDL_Rect clip;
            bool any = false;
            if (!clipFor(n, screen, clip, any)) continue;
            if (any) {
                SDL_RenderSetClipRect(ren, &clip);
                clipped = true;
            } else if (clipped) {
                SDL_RenderSetClipRect(ren, nullptr);
                clipped = false;
            }
            drawNode(n, screen);
        }
        SDL_RenderSetClipRect(ren, nullptr);
    }

    void outputSize(int& w, int& h) {
        if (SDL_GetRendererOutputSize(ren, &w, &h) != 0) w = h = 0;
    }

    void setScreenSize(Engine& engine, int w, int h) {
        if (w <= 0 || h <= 0) return;
        Screen s = engine.screen();
        if (s.width == w && s.height == h) return;
        s.setSize(w, h);
        engine.setScreen(s);
    }

    // Window coordinates to world, through the renderer's output size (high-DPI windows).
    Vec2 toWorld(Engine& engine, float x, float y) {
        int ww = 0, wh = 0, ow = 0, oh = 0;
        SDL_GetWindowSize(win, &ww, &wh);
        outputSize(ow, oh);
        float fx = ww > 0 ? static_cast<float>(ow) / ww : 1,
              fy = wh > 0 ? static_cast<float>(oh) / wh : 1;
        return engine.screen().toWorld({x * fx, y * fy});
    }

    void appEvent(Engine& engine, AppEvent e) {
        if (e == AppEvent::Background || e == AppEvent::Foreground) {
            bool toBackground = e == AppEvent::Background;
            if (background == toBackground) return;  // focus loss and minimise come together
            background = toBackground;
        }
        engine.input().appEvent(e);
    }
};

SdlRenderer::SdlRenderer(Engine& engine, SdlRendererOptions o) : impl_(std::make_unique<Impl>()) {
    Impl& m = *impl_;
    m.window = o.window;
    m.resolveFonts(engine.config());
    try {
        m.book = SpriteBook::load(engine.config().assetsDir / "sprites");
    } catch (const std::exception& e) {
        throw RendererError(e.what());
    }
    SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "linear");
    if (TTF_Init() != 0) throw RendererError(std::string("SDL_ttf: ") + TTF_GetError());
    m.ttfInit = true;
    IMG_Init(IMG_INIT_PNG);
    int w = o.width > 0 ? o.width : engine.screen().width;
    int h = o.height > 0 ? o.height : engine.screen().height;
    if (!o.window) {
        m.makeOffscreen(w, h);
        m.setScreenSize(engine, w, h);
        return;
    }
    if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0)
        throw RendererError(std::string("no display: ") + SDL_GetError());
    m.videoInit = true;
    m.win = SDL_CreateWindow(o.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, w, h,
                             SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
    if (!m.win) throw RendererError(std::string("cannot open a window: ") + SDL_GetError());
    SDL_SetWindowMinimumSize(m.win, 270, 480);
    m.ren = SDL_CreateRenderer(m.win, -1, SDL_RENDERER_ACCELERATED);
    if (!m.ren) m.ren = SDL_CreateRenderer(m.win, -1, 0);
    if (!m.ren) throw RendererError(std::string("cannot create a renderer: ") + SDL_GetError());
    int ow = 0, oh = 0;
    m.outputSize(ow, oh);
    m.setScreenSize(engine, ow, oh);
}

SdlRenderer::~SdlRenderer() {
    Impl& m = *impl_;
    m.dropTextures();
    for (auto& [k, s] : m.sources)
        if (s) SDL_FreeSurface(s);
    m.closeFonts();
    if (m.ren) SDL_DestroyRenderer(m.ren);
    if (m.surface) SDL_FreeSurface(m.surface);
    if (m.win) SDL_DestroyWindow(m.win);
    if (m.ttfInit) TTF_Quit();
    if (m.videoInit) SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
}

std::vector<uint32_t> SdlRenderer::capture(Engine& engine, int* width, int* height) {
    Impl& m = *impl_;
    m.drawFrame(engine);
    int w = 0, h = 0;
    m.outputSize(w, h);
    std::vector<uint32_t> px(static_cast<size_t>(w) * h);
    if (SDL_RenderReadPixels(m.ren, nullptr, SDL_PIXELFORMAT_ARGB8888, px.data(), w * 4) != 0)
        px.clear();
    if (m.window) SDL_RenderPresent(m.ren);
    if (width) *width = w;
    if (height) *height = h;
    return px;
}

bool SdlRenderer::windowed() const {
    return impl_->window;
}

size_t SdlRenderer::placeholderCount() const {
    size_t n = 0;
    for (auto& w : impl_->warned) n += impl_->book.find(w) ? 0 : 1;
    return n;
}

void SdlRenderer::pollEvents(Engine& engine) {
    Impl& m = *impl_;
    if (!m.window) return;
    SDL_Event ev;
    while (SDL_PollEvent(&ev)) {
        switch (ev.type) {
            case SDL_QUIT:
                engine.input().appEvent(AppEvent::Quit);
                break;
            case SDL_APP_WILLENTERBACKGROUND:
                m.appEvent(engine, AppEvent::Background);
                break;
            case SDL_APP_DIDENTERFOREGROUND:
                m.appEvent(engine, AppEvent::Foreground);
                break;
            case SDL_WINDOWEVENT:
                switch (ev.window.event) {
                    case SDL_WINDOWEVENT_MINIMIZED:
                    case SDL_WINDOWEVENT_FOCUS_LOST:
                        m.appEvent(engine, AppEvent::Background);
                        break;
                    case SDL_WINDOWEVENT_RESTORED:
                    case SDL_WINDOWEVENT_FOCUS_GAINED:
                        m.appEvent(engine, AppEvent::Foreground);
                        break;
                    case SDL_WINDOWEVENT_SIZE_CHANGED: {
                        int ow = 0, oh = 0;
                        m.outputSize(ow, oh);
                        m.setScreenSize(engine, ow, oh);
                        break;
                    }
                    case SDL_WINDOWEVENT_CLOSE:
                        engine.input().appEvent(AppEvent::Quit);
                        break;
                    default:
                        break;
                }
                break;
            case SDL_MOUSEBUTTONDOWN:
                // Touches arrive as SDL_FINGERDOWN too; take each finger once.
                if (ev.button.button == SDL_BUTTON_LEFT && ev.button.which != SDL_TOUCH_MOUSEID)
                    engine.input().tap(m.toWorld(engine, ev.button.x, ev.button.y));
                break;
            case SDL_FINGERDOWN: {
                const Screen& s = engine.screen();
                engine.input().tap(s.toWorld({ev.tfinger.x * s.width, ev.tfinger.y * s.height}));
                break;
            }
            case SDL_KEYDOWN:
                if (!ev.key.repeat) {
                    Key k = keyFromSdl(ev.key.keysym.sym);
                    if (k != Key::Other) engine.input().press(k);
                }
                break;
            default:
                break;
        }
    }
}

void SdlRenderer::render(Engine& engine) {
    impl_->drawFrame(engine);
    SDL_RenderPresent(impl_->ren);
}

bool SdlRenderer::screenshot(Engine& engine, const std::filesystem::path& file) {
    Impl& m = *impl_;
    m.drawFrame(engine);
    std::error_code ec;
    if (file.has_parent_path()) std::filesystem::create_directories(file.parent_path(), ec);
    bool ok = false;
    if (m.window) {
        int w = 0, h = 0;
        m.outputSize(w, h);
        SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_ARGB8888);
        if (s && SDL_RenderReadPixels(m.ren, nullptr, SDL_PIXELFORMAT_ARGB8888, s->pixels,
                                      s->pitch) == 0)
            ok = IMG_SavePNG(s, file.c_str()) == 0;
        if (s) SDL_FreeSurface(s);
        SDL_RenderPresent(m.ren);
    } else {
        SDL_RenderFlush(m.ren);
        ok = IMG_SavePNG(m.surface, file.c_str()) == 0;
    }
    if (!ok) logError("renderer: cannot write screenshot " + file.string() + ": " + SDL_GetError());
    return ok;
}

}  // namespace xq
