#include "engine/sdl_renderer.h"

#include <SDL2/SDL.h>
#include <SDL2/SDL_image.h>
#include <SDL2/SDL_ttf.h>

#include <algorithm>
#include <cmath>
#include <ctime>
#include <string>
#include <tuple>
#include <unordered_map>
#include <utility>

#include "engine/engine.h"
#include "engine/log.h"
#include "engine/sdl_blit.h"
#include "engine/sdl_dirty.h"
#include "engine/sdl_display.h"
#include "engine/sdl_handles.h"
#include "engine/sdl_sprite_cache.h"
#include "engine/sdl_text_cache.h"

namespace xq {

namespace {

uint8_t byte(float v) {
    return static_cast<uint8_t>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255));
}

// SDL_ttf and the video subsystem, held for the renderer's life.
struct Subsystems {
    bool ttf = false, video = false;
    Subsystems() = default;
    Subsystems(const Subsystems&) = delete;
    Subsystems& operator=(const Subsystems&) = delete;
    ~Subsystems() {
        if (ttf) TTF_Quit();
        if (video) SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
    }
};

}  // namespace

struct SdlRenderer::Impl {
    // Members go in reverse order: textures before the renderer, the renderer before its
    // target, fonts before SDL_ttf.
    Subsystems subsystems;
    bool window = false;
    // Drawn by SDL's software renderer (offscreen, or a window without a hardware GL): the
    // surface fast paths apply.
    bool soft = false;
    bool background = false;
    bool presented = false;
    // The one finger that drives the pointer (-1: none); other fingers are ignored.
    SDL_FingerID finger = -1;
    WindowPtr win;
    SurfacePtr surface;  // offscreen target
    RendererPtr ren;
    RemoteImages* remote = nullptr;
    MainQueue* queue = nullptr;  // wakes the window's event wait while set
    ScaledTextures scaled;
    SpriteCache sprites;
    TextCache texts;

    Impl(Fonts& fonts, SpriteBook book) : sprites(std::move(book)), texts(fonts, scaled) {}

    void useRenderer(RendererPtr r) {
        texts.reset(nullptr), sprites.reset(nullptr), scaled.reset(nullptr);
        ren = std::move(r);
        scaled.reset(ren.get()), sprites.reset(ren.get()), texts.reset(ren.get());
    }

    void makeOffscreen(int w, int h) {
        useRenderer(nullptr);
        surface.reset(SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_ARGB8888));
        if (!surface) throw RendererError(std::string("offscreen surface: ") + SDL_GetError());
        RendererPtr r(SDL_CreateSoftwareRenderer(surface.get()));
        if (!r) throw RendererError(std::string("software renderer: ") + SDL_GetError());
        useRenderer(std::move(r));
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

    // The node drawn next lands on black pixels nothing else has touched in this frame (the
    // first of a frame or of a dirty rectangle): a translucent sprite drawn 1:1 may be copied
    // as it looks on black.
    bool overBlack = false;
    // The frame's clear to black waits for its first draw: an opaque sprite over the whole
    // target (a background) leaves nothing of it to see, and a clear of a whole screen costs
    // as much as half the copy.
    bool clearPending = false;
    void settleClear() {
        if (!std::exchange(clearPending, false)) return;
        SDL_SetRenderDrawColor(ren.get(), 0, 0, 0, 255);
        SDL_RenderClear(ren.get());
    }
    // Whether copying an opaque sprite into r writes every pixel of the target.
    bool coversTarget(const SDL_Rect& r) {
        int w = 0, h = 0;
        if (SDL_RenderIsClipEnabled(ren.get()) || SDL_GetRendererOutputSize(ren.get(), &w, &h))
            return false;
        return r.x <= 0 && r.y <= 0 && r.x + r.w >= w && r.y + r.h >= h;
    }

    uint32_t targetFormat() {
        SDL_Surface* s = window ? SDL_GetWindowSurface(win.get()) : surface.get();
        return s ? s->format->format : static_cast<uint32_t>(SDL_PIXELFORMAT_ARGB8888);
    }

    // Measuring instead of drawing: what drawNode would cover, inside the node's clips.
    bool measuring = false;
    SDL_Rect measured{}, measureClip{};
    bool measureClipped = false;

    void cover(const SDL_FRect& f) {
        // A pixel of slack each side: linear filtering reaches past the exact edge.
        SDL_Rect r{static_cast<int>(std::floor(f.x)) - 1, static_cast<int>(std::floor(f.y)) - 1, 0,
                   0};
        r.w = static_cast<int>(std::ceil(f.x + f.w)) + 1 - r.x;
        r.h = static_cast<int>(std::ceil(f.y + f.h)) + 1 - r.y;
        if (r.w <= 0 || r.h <= 0) return;
        if (measureClipped && !SDL_IntersectRect(&r, &measureClip, &r)) return;
        if (measured.w <= 0 || measured.h <= 0)
            measured = r;
        else
            SDL_UnionRect(&measured, &r, &measured);
    }

    // The screen box n covers when drawn (w or h 0: nothing).
    SDL_Rect boxOf(Node* n, const Screen& screen) {
        measured = {};
        bool any = false;
        if (!clipFor(n, screen, measureClip, any)) return measured;
        measureClipped = any;
        measuring = true;
        drawNode(n, screen);
        measuring = false;
        return measured;
    }

    // Where w x h world pixels of n land, their pivot (0, 0: bottom left) on the node's
    // position, showing the left fill part: the screen rectangle, the pivot inside it, the
    // whole width and height in screen pixels and the turn.
    struct Placement {
        SDL_FRect dst;
        SDL_FPoint pivot;
        float dw, dh, degrees;
        bool mirrored, upright;
    };
    static Placement place(const Node* n, float w, float h, Vec2 anchor, const Screen& screen,
                           float fill) {
        Affine m = n->worldTransform();
        float sx = std::hypot(m.a, m.b), sy = std::hypot(m.c, m.d);
        bool mirrored = m.a * m.d - m.b * m.c < 0;
        float degrees = std::atan2(m.b, m.a) * 180.0f / static_cast<float>(M_PI);
        float k = static_cast<float>(screen.width) / screen.viewWidth() / kPixelsPerUnit;
        float dw = w * sx * k, dh = h * sy * k;
        Vec2 c = screen.toPixels({m.tx, m.ty});
        float top = 1 - anchor.y;  // screen rows run down
        return {{c.x - dw * anchor.x, c.y - dh * top, dw * fill, dh},
                {dw * anchor.x, dh * top},
                dw,
                dh,
                degrees,
                mirrored,
                std::abs(degrees) < 0.01f && !mirrored};
    }

    // Draws t at w x h world pixels with its pivot (0, 0: bottom left) on the node's position,
    // showing the left fill part of it.
    void drawTexture(const Texture& t, const Node* n, float w, float h, Vec2 anchor,
                     const Screen& screen, Colour tint, float fill = 1) {
        fill = std::clamp(fill, 0.0f, 1.0f);
        if (fill <= 0) return;
        const Placement at = place(n, w, h, anchor, screen, fill);
        const SDL_FRect dst = at.dst;
        const SDL_FPoint pivot = at.pivot;
        const float dw = at.dw, dh = at.dh, degrees = at.degrees;
        const bool mirrored = at.mirrored, upright = at.upright;
        SDL_Rect part{0, 0, std::max(1, static_cast<int>(std::lround(t.w * fill))), t.h};
        const SDL_Rect* src = fill < 1 ? &part : nullptr;
        SDL_Texture* tex = t.tex.get();
        if (measuring) {
            if (upright) {
                cover(dst);
            } else {
                // Any turn stays inside the circle about the pivot through the far corner.
                float rx = std::max(pivot.x, dst.w - pivot.x), ry = std::max(pivot.y, dh - pivot.y);
                float r = std::hypot(rx, ry);
                cover({dst.x + pivot.x - r, dst.y + pivot.y - r, 2 * r, 2 * r});
            }
            return;
        }
        if (clearPending &&
            !(soft && upright && t.opaque && tint.a >= 1 && fill >= 1 &&
              coversTarget({static_cast<int>(std::lround(dst.x)),
                            static_cast<int>(std::lround(dst.y)), static_cast<int>(std::lround(dw)),
                            static_cast<int>(std::lround(dh))})))
            settleClear();
        clearPending = false;
        if (t.solid && upright) {
            uint32_t c = *t.solid;
            auto mul = [](uint32_t v, float f) {
                return static_cast<uint8_t>(std::lround(v * std::clamp(f, 0.0f, 1.0f)));
            };
            const uint8_t alpha = mul(c >> 24, tint.a);
            if (alpha == 0) return;  // a clear sprite (an empty point) shows nothing
            const uint8_t r = mul(c >> 16 & 0xff, tint.r), g = mul(c >> 8 & 0xff, tint.g),
                          b = mul(c & 0xff, tint.b);
            if (soft && SDL_GetRenderTarget(ren.get()) == nullptr && blendFill(dst, r, g, b, alpha))
                return;
            SDL_SetRenderDrawBlendMode(ren.get(), SDL_BLENDMODE_BLEND);
            SDL_SetRenderDrawColor(ren.get(), r, g, b, alpha);
            SDL_RenderFillRectF(ren.get(), &dst);
            return;
        }
        if (soft && upright) {
            // Software blits are fast only 1:1 and without the rotation path.
            SDL_Rect r{static_cast<int>(std::lround(dst.x)), static_cast<int>(std::lround(dst.y)),
                       static_cast<int>(std::lround(dw)), static_cast<int>(std::lround(dh))};
            if (r.w <= 0 || r.h <= 0) return;
            if (r.w != t.w || r.h != t.h)
                if (SDL_Texture* s = scaled.get(t, r.w, r.h)) tex = s;
            const bool white = tint.r >= 1 && tint.g >= 1 && tint.b >= 1 && tint.a >= 1;
            if (overBlack && !t.opaque && white && fill >= 1 &&
                (tex != t.tex.get() || (r.w == t.w && r.h == t.h)))
                if (SDL_Texture* f = scaled.overBlack(tex, r.w, r.h, targetFormat())) {
                    SDL_RenderCopy(ren.get(), f, nullptr, &r);
                    return;
                }
            SDL_SetTextureColorMod(tex, byte(tint.r), byte(tint.g), byte(tint.b));
            SDL_SetTextureAlphaMod(tex, byte(tint.a));
            if (t.opaque)
                SDL_SetTextureBlendMode(tex,
                                        tint.a >= 1 ? SDL_BLENDMODE_NONE : SDL_BLENDMODE_BLEND);
            if (fill < 1) {
                bool resampled = tex != t.tex.get();
                int texW = resampled ? r.w : t.w, texH = resampled ? r.h : t.h;
                SDL_Rect cut{0, 0, std::max(1, static_cast<int>(std::lround(texW * fill))), texH};
                SDL_Rect to{r.x, r.y, static_cast<int>(std::lround(r.w * fill)), r.h};
                SDL_RenderCopy(ren.get(), tex, &cut, &to);
                return;
            }
            if (!t.opaque && t.opaqueInset > 0 && tint.a >= 1 && copyMostlyOpaque(t, tex, r))
                return;
            SDL_RenderCopy(ren.get(), tex, nullptr, &r);
            return;
        }
        SDL_SetTextureColorMod(tex, byte(tint.r), byte(tint.g), byte(tint.b));
        SDL_SetTextureAlphaMod(tex, byte(tint.a));
        if (t.opaque)
            SDL_SetTextureBlendMode(tex, tint.a >= 1 ? SDL_BLENDMODE_NONE : SDL_BLENDMODE_BLEND);
        if (upright) {
            SDL_RenderCopyF(ren.get(), tex, src, &dst);
            return;
        }
        // The software renderer would resample the sprite before turning it, every frame, to its
        // destination size cut to whole pixels: resampled once to that size, it turns as it is.
        if (soft && fill >= 1) {
            int w = static_cast<int>(dw), h = static_cast<int>(dh);
            if (w > 0 && h > 0 && (w != t.w || h != t.h))
                if (SDL_Texture* s = scaled.get(t, w, h)) {
                    SDL_SetTextureColorMod(s, byte(tint.r), byte(tint.g), byte(tint.b));
                    SDL_SetTextureAlphaMod(s, byte(tint.a));
                    tex = s;
                }
        }
        const bool plain = tint.r >= 1 && tint.g >= 1 && tint.b >= 1 && tint.a >= 1;
        if (soft && plain && !src && !mirrored && tex != t.tex.get() &&
            turnBy(tex, dst, pivot, -degrees))
            return;
        SDL_RenderCopyExF(ren.get(), tex, src, &dst, -degrees, &pivot,
                          mirrored ? SDL_FLIP_HORIZONTAL : SDL_FLIP_NONE);
    }

    // Draws tex (a copy scaled to dst's whole-pixel size) turned by angle degrees about pivot
    // straight into the software target, clipped: the pixels SDL's software renderer gives (its
    // bilinear 16.16 turn and its pixel-alpha blend, restated) without the three surfaces it
    // makes and fills every call. False when SDL must draw it (an angle of a quarter turn, which
    // SDL copies exactly; a target or copy this cannot read).
    bool turnBy(SDL_Texture* tex, const SDL_FRect& dst, const SDL_FPoint& pivot, double angle) {
        SDL_Surface* target = softTarget();
        if (!target || (target->format->format != SDL_PIXELFORMAT_ARGB8888 &&
                        target->format->format != SDL_PIXELFORMAT_RGB888))
            return false;
        const SDL_Rect final{static_cast<int>(dst.x), static_cast<int>(dst.y),
                             static_cast<int>(dst.w), static_cast<int>(dst.h)};
        int tw = 0, th = 0;
        if (SDL_QueryTexture(tex, nullptr, nullptr, &tw, &th) != 0 || tw != final.w ||
            th != final.h || tw < 2 || th < 2)
            return false;
        const int quarter = static_cast<int>(angle / 90);
        if (quarter == angle / 90) return false;
        SDL_BlendMode mode = SDL_BLENDMODE_NONE;
        if (SDL_GetTextureBlendMode(tex, &mode) != 0 || mode != SDL_BLENDMODE_BLEND) return false;
        const std::vector<uint32_t>* px = scaled.pixels(tex);
        if (!px) return false;
        SDL_Rect bounds{0, 0, target->w, target->h}, clip;
        if (SDL_RenderIsClipEnabled(ren.get())) {
            SDL_RenderGetClipRect(ren.get(), &clip);
            SDL_IntersectRect(&bounds, &clip, &bounds);
        }
        turnPixels(ren.get(), target, bounds, px->data(), tw, th, final, pivot, angle);
        return true;
    }

    // A translucent solid rectangle (a dialog's dimming mask) written straight into the offscreen
    // surface: SDL's software blended fill is generic and costs several milliseconds a screen.
    // False when the target is not a 32-bit RGB surface.
    bool blendFill(const SDL_FRect& f, uint8_t r, uint8_t g, uint8_t b, uint8_t a) {
        SDL_Surface* surface = window ? SDL_GetWindowSurface(win.get()) : this->surface.get();
        if (!surface || (surface->format->format != SDL_PIXELFORMAT_ARGB8888 &&
                         surface->format->format != SDL_PIXELFORMAT_RGB888))
            return false;
        SDL_Rect area{static_cast<int>(std::lround(f.x)), static_cast<int>(std::lround(f.y)),
                      static_cast<int>(std::lround(f.w)), static_cast<int>(std::lround(f.h))};
        SDL_Rect bounds{0, 0, surface->w, surface->h}, clip;
        if (SDL_RenderIsClipEnabled(ren.get())) {
            SDL_RenderGetClipRect(ren.get(), &clip);
            SDL_IntersectRect(&bounds, &clip, &bounds);
        }
        if (!SDL_IntersectRect(&area, &bounds, &area)) return true;
        fillBlended(ren.get(), surface, area, r, g, b, a);
        return true;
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
            SDL_RenderCopy(ren.get(), tex, &parts[i], &dst);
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
        if (measuring) {
            cover(r);
            return;
        }
        settleClear();
        SDL_SetRenderDrawBlendMode(ren.get(), SDL_BLENDMODE_BLEND);
        SDL_SetRenderDrawColor(ren.get(), 255, 0, 255, 160);
        SDL_RenderFillRectF(ren.get(), &r);
        SDL_SetRenderDrawColor(ren.get(), 255, 0, 255, 255);
        SDL_RenderDrawRectF(ren.get(), &r);
    }

    // The pixels drawTexture covers with w x h world pixels of n: the size a picture is
    // decoded at.
    static std::pair<int, int> drawnPixels(const Node* n, float w, float h, const Screen& screen) {
        Affine m = n->worldTransform();
        float k = static_cast<float>(screen.width) / screen.viewWidth() / kPixelsPerUnit;
        return {static_cast<int>(std::lround(w * std::hypot(m.a, m.b) * k)),
                static_cast<int>(std::lround(h * std::hypot(m.c, m.d) * k))};
    }

    // The image from the address, shrunk to the node's drawn size; a node without a size
    // shows the image at its own.
    const Texture* remoteImage(const Node* n, const std::string& url, const Screen& screen) {
        auto [w, h] = n->size().x > 0 && n->size().y > 0
                          ? drawnPixels(n, n->size().x, n->size().y, screen)
                          : std::pair{0, 0};
        return sprites.remote(url, *remote, w, h);
    }

    // The world pixels n shows of the book's sprite e: its own size, or the node's when
    // sliced or stretched.
    static std::pair<float, float> spriteSize(const Node* n, const Sprite& sp,
                                              const SpriteEntry& e) {
        if (sp.mode == SpriteMode::Sliced && e.slice)
            return {n->size().x > 0 ? n->size().x : e.w, n->size().y > 0 ? n->size().y : e.h};
        // A sliced request on a sprite without insets stretches it whole.
        bool stretch = sp.mode == SpriteMode::Sliced && n->size().x > 0;
        return {stretch ? n->size().x : e.w, stretch ? n->size().y : e.h};
    }

    // The texture of the book's sprite e (named name) at w x h world pixels of n.
    const Texture* spriteTexture(const Node* n, const Sprite& sp, const std::string& name,
                                 const SpriteEntry& e, float w, float h, const Screen& screen) {
        if (sp.mode == SpriteMode::Sliced && e.slice)
            return sprites.sliced(name, e, std::max(1, static_cast<int>(std::lround(w))),
                                  std::max(1, static_cast<int>(std::lround(h))));
        auto [pw, ph] = drawnPixels(n, w, h, screen);
        return sprites.sprite(name, pw, ph);
    }

    // The book's sprite name drawn as sp says; the placeholder when it cannot be.
    void drawSprite(Node* n, const Sprite& sp, const std::string& name, const Screen& screen,
                    Colour tint) {
        const SpriteEntry* e = sprites.book().find(name);
        const Texture* t = nullptr;
        float w = 0, h = 0;
        if (e) {
            std::tie(w, h) = spriteSize(n, sp, *e);
            t = spriteTexture(n, sp, name, *e, w, h, screen);
        } else {
            sprites.warnOnce(name, "renderer: sprite \"" + name +
                                       "\" is not in the sprite book (node " + n->path() + ")");
        }
        if (t)
            drawTexture(*t, n, w, h, sp.pivot, screen, tint, sp.fill);
        else
            placeholder(n, screen);
    }

    // Whether n's sprite, drawn as it stands, writes every pixel of the screen opaquely.
    bool coversScreen(const Node& n, const Screen& screen) {
        const Sprite* sp = n.sprite();
        if (!sp || sp->name.empty() || RemoteImages::isAddress(sp->name) || sp->fill < 1 ||
            n.colour().a < 1)
            return false;
        const SpriteEntry* e = sprites.book().find(sp->name);
        if (!e) return false;
        SDL_Rect clip;
        bool clipped = false;
        if (!clipFor(const_cast<Node*>(&n), screen, clip, clipped) || clipped) return false;
        auto [w, h] = spriteSize(&n, *sp, *e);
        const Placement at = place(&n, w, h, sp->pivot, screen, 1);
        const float sw = static_cast<float>(screen.width), sh = static_cast<float>(screen.height);
        if (!at.upright || at.dst.x > 0 || at.dst.y > 0 || at.dst.x + at.dw < sw ||
            at.dst.y + at.dh < sh)
            return false;
        // The software blits land on whole pixels.
        const SDL_Rect r{
            static_cast<int>(std::lround(at.dst.x)), static_cast<int>(std::lround(at.dst.y)),
            static_cast<int>(std::lround(at.dw)), static_cast<int>(std::lround(at.dh))};
        if (soft && (r.x > 0 || r.y > 0 || r.x + r.w < screen.width || r.y + r.h < screen.height))
            return false;
        const Texture* t = spriteTexture(&n, *sp, sp->name, *e, w, h, screen);
        return t && (t->solid ? *t->solid >> 24 == 0xff : t->opaque);
    }

    void drawNode(Node* n, const Screen& screen) {
        Colour tint = n->colour();
        if (tint.a <= 0) return;
        if (const Sprite* sp = n->sprite(); sp && !sp->name.empty()) {
            if (!RemoteImages::isAddress(sp->name)) {
                drawSprite(n, *sp, sp->name, screen, tint);
            } else if (const Texture* t = remoteImage(n, sp->name, screen)) {
                float w = n->size().x > 0 ? n->size().x : t->w;
                float h = n->size().y > 0 ? n->size().y : t->h;
                drawTexture(*t, n, w, h, sp->pivot, screen, tint, sp->fill);
            } else if (!sp->fallback.empty()) {
                drawSprite(n, *sp, sp->fallback, screen, tint);
            }
        }
        if (const Text* tx = n->text(); tx && !tx->value.empty()) {
            Affine m = n->worldTransform();
            float k = static_cast<float>(screen.width) / screen.viewWidth() / kPixelsPerUnit;
            float sy = std::hypot(m.c, m.d) * k;
            int px = static_cast<int>(std::lround(tx->size * sy));
            if (px < 1 || px > 1000) return;
            const Texture* t = texts.text(*tx, px);
            if (!t) return;
            // Rasterised at the final pixel height: undo the transform's scale.
            float pivot = tx->align == TextAlign::Left    ? 0.0f
                          : tx->align == TextAlign::Right ? 1.0f
                                                          : 0.5f;
            Colour c = tint;
            c.a *= tx->colour.a;
            drawTexture(*t, n, t->w / sy, t->h / sy, {pivot, 0.5f}, screen, c);
        }
    }

    // The surface the software renderer draws into, when its pixels can be copied as they are.
    SDL_Surface* softTarget() {
        if (!soft || SDL_GetRenderTarget(ren.get()) != nullptr) return nullptr;
        SDL_Surface* s = window ? SDL_GetWindowSurface(win.get()) : surface.get();
        return s && s->format->BytesPerPixel == 4 ? s : nullptr;
    }

    // Draws order[from, to) with the clip rectangles of their ancestors; with an area, only the
    // nodes whose box meets it, clipped to it. onBlack: the area was cleared to black.
    void drawRange(const std::vector<Node*>& order, size_t from, size_t to, const Screen& screen,
                   const SDL_Rect* area = nullptr, bool onBlack = true) {
        bool clipped = false, first = onBlack && (from == 0 || area);
        for (size_t i = from; i < to; ++i) {
            Node* n = order[i];
            SDL_Rect clip;
            bool any = false;
            if (area) {
                auto box = boxes.find(n);
                if (box == boxes.end() || !SDL_HasIntersection(&box->second, area)) continue;
            }
            if (!clipFor(n, screen, clip, any)) continue;
            if (area) {
                if (any && !SDL_IntersectRect(&clip, area, &clip)) continue;
                if (!any) clip = *area;
                any = true;
            }
            if (any) {
                SDL_RenderSetClipRect(ren.get(), &clip);
                clipped = true;
            } else if (clipped) {
                SDL_RenderSetClipRect(ren.get(), nullptr);
                clipped = false;
            }
            overBlack = std::exchange(first, false);
            drawNode(n, screen);
            overBlack = false;
        }
        SDL_RenderSetClipRect(ren.get(), nullptr);
    }

    // The pixels of the bottom of the draw order that has not changed: while only nodes above
    // it change (a spinner, a piece sliding), frames start from a copy of it instead of drawing
    // the table again.
    struct Layer {
        SurfacePtr pixels;
        std::vector<Node*> nodes;  // drawn into pixels, bottom first
        uint64_t stamp = 0;        // the engine's change number when they were drawn
        uint64_t fullRedraws = 0;
    };
    Layer layer;
    uint64_t lastDrawn = 0;  // change number of the last frame drawn

    // How many bottom nodes of order the cached layer holds as they are now (0: none).
    size_t layerHolds(const std::vector<Node*>& order, SDL_Surface* target, uint64_t full) {
        if (!layer.pixels || layer.pixels->w != target->w || layer.pixels->h != target->h ||
            layer.pixels->format->format != target->format->format || layer.fullRedraws != full ||
            layer.nodes.size() > order.size() ||
            !std::equal(layer.nodes.begin(), layer.nodes.end(), order.begin()))
            return 0;
        for (size_t i = 0; i < layer.nodes.size(); ++i)
            if (order[i]->changedSince(layer.stamp)) return 0;
        return layer.nodes.size();
    }
    // Frames of changed boxes drawn in a row without a cached layer under them.
    int unlayered = 0;
    // After this many, a frame is drawn whole to cache the layer under what keeps changing (a
    // spinner): the frames after it copy their boxes from it instead of drawing the table again.
    static constexpr int kLayerAfter = 30;

    // Dirty rectangles: the box each node covered when last drawn, and the order it was drawn
    // in. A frame where only some nodes changed redraws the boxes they left and entered, and
    // the window shows only those.
    std::unordered_map<const Node*, SDL_Rect> boxes;
    std::vector<Node*> lastOrder;
    // This frame's order and changed rectangles, kept to reuse their memory.
    std::vector<Node*> drawn;
    std::vector<SDL_Rect> dirtyNow;
    SDL_Surface* lastTarget = nullptr;
    int lastW = 0, lastH = 0;
    uint64_t lastFull = ~uint64_t{0}, lastWhole = ~uint64_t{0};
    std::vector<SDL_Rect> shown;  // what the last frame changed on the target
    bool shownAll = true;
    double drawnShare = 1;
    // Past this share of the screen, a frame drawn whole costs no more.
    static constexpr double kWholeShare = 0.6;

    // The rectangles of target that differ from the last frame drawn into it; false when the
    // frame must be drawn whole. Fills now with every node's box.
    bool dirtyRects(const std::vector<Node*>& order, const Screen& screen, uint64_t since,
                    std::unordered_map<const Node*, SDL_Rect>& now, std::vector<SDL_Rect>& out) {
        std::vector<const Node*> kept;  // unchanged nodes, in this frame's order
        std::unordered_map<const Node*, bool> redrawn;
        for (Node* n : order) {
            auto old = boxes.find(n);
            if (old != boxes.end() && !n->changedSince(since)) {
                now[n] = old->second;
                kept.push_back(n);
                continue;
            }
            redrawn[n] = true;
            SDL_Rect box = now[n] = boxOf(n, screen);
            if (old != boxes.end()) addDirty(out, old->second);
            addDirty(out, box);
        }
        // A node that stayed the same but moved in the order (a sort order, a new parent)
        // would need every node between; draw the frame whole.
        size_t k = 0;
        for (Node* n : lastOrder) {
            auto it = now.find(n);
            if (it == now.end()) {
                addDirty(out, boxes[n]);  // gone: what it covered shows again
            } else if (redrawn.count(n)) {
                continue;
            } else if (k < kept.size() && kept[k] == n) {
                ++k;
            } else if (std::find(kept.begin() + static_cast<ptrdiff_t>(k), kept.end(), n) !=
                       kept.end()) {
                return false;
            }
        }
        return withinScreen(screen, out);
    }

    // The same for a frame whose order is the last one's: the boxes are updated in place.
    bool dirtyRectsInPlace(const std::vector<Node*>& order, const Screen& screen, uint64_t since,
                           std::vector<SDL_Rect>& out) {
        for (Node* n : order) {
            if (!n->changedSince(since)) continue;
            SDL_Rect& box = boxes[n];
            addDirty(out, box);
            box = boxOf(n, screen);
            addDirty(out, box);
        }
        return withinScreen(screen, out);
    }

    // Cuts the rectangles to the screen; false when they cover too much of it to be worth it.
    bool withinScreen(const Screen& screen, std::vector<SDL_Rect>& out) {
        drawnShare = cutToScreen(out, screen.width, screen.height);
        return drawnShare <= kWholeShare;
    }

    void drawFrame(Engine& engine) {
        const Screen& screen = engine.screen();
        if (!window && (surface->w != screen.width || surface->h != screen.height))
            makeOffscreen(screen.width, screen.height);
        SDL_RenderSetClipRect(ren.get(), nullptr);
        std::vector<Node*>& order = drawn;
        order.clear();
        // What lies under the cover is not drawn: the cover paints over all of it.
        const std::vector<Node*>& all = engine.drawOrder();
        for (size_t i = engine.coverIndex(); i < all.size(); ++i)
            if (all[i]->sprite() || all[i]->text()) order.push_back(all[i]);
        const uint64_t now = engine.changeCount(), full = engine.fullRedrawCount(),
                       whole = engine.wholeFrameCount();
        const uint64_t since = std::exchange(lastDrawn, now);
        SDL_Surface* target = softTarget();
        shownAll = true, shown.clear(), drawnShare = 1;
        if (!target) {
            layer = {}, boxes.clear(), lastOrder.clear(), lastTarget = nullptr;
            SDL_SetRenderDrawColor(ren.get(), 0, 0, 0, 255);
            SDL_RenderClear(ren.get());
            drawRange(order, 0, order.size(), screen);
            sprites.endFrame(scaled);
            return;
        }
        std::unordered_map<const Node*, SDL_Rect> nowBoxes;
        std::vector<SDL_Rect>& dirty = dirtyNow;
        dirty.clear();
        const bool sameTarget = target == lastTarget && target->w == lastW && target->h == lastH &&
                                full == lastFull && whole == lastWhole && !lastOrder.empty();
        // While nothing joins, leaves or moves in the order (a spinner, a sliding piece), the
        // boxes are kept and only the changed nodes' are measured again.
        const bool sameOrder = sameTarget && order == lastOrder;
        bool partial = false;
        if (sameOrder) {
            partial = dirtyRectsInPlace(order, screen, since, dirty);
        } else if (sameTarget) {
            nowBoxes.reserve(order.size());
            partial = dirtyRects(order, screen, since, nowBoxes, dirty);
            if (partial) boxes = std::move(nowBoxes);
        }
        lastTarget = target, lastW = target->w, lastH = target->h, lastFull = full;
        lastWhole = whole;
        if (!sameOrder) lastOrder = order;
        const size_t under = partial ? layerHolds(order, target, full) : 0;
        if (partial && under == 0 && ++unlayered >= kLayerAfter && !order.empty() &&
            !order[0]->changedSince(since))
            partial = false;
        if (partial) {
            shownAll = false, shown = dirty;
            SDL_SetRenderDrawBlendMode(ren.get(), SDL_BLENDMODE_NONE);
            SDL_SetRenderDrawColor(ren.get(), 0, 0, 0, 255);
            for (const SDL_Rect& r : dirty) {
                SDL_RenderSetClipRect(ren.get(), nullptr);
                if (under > 0) {
                    SDL_RenderFlush(ren.get());
                    copyPixels(layer.pixels.get(), target, &r);
                } else {
                    SDL_RenderFillRect(ren.get(), &r);
                }
                drawRange(order, under, order.size(), screen, &r, under == 0);
            }
            return;
        }
        unlayered = 0;
        drawnShare = 1;
        boxes.clear();
        for (Node* n : order) boxes[n] = boxOf(n, screen);
        drawWhole(order, screen, target, since, now, full);
        // Every texture of this frame was asked for: the ones it does not show may go.
        sprites.endFrame(scaled);
    }

    // The whole frame, from the cached bottom layer when it still holds.
    void drawWhole(const std::vector<Node*>& order, const Screen& screen, SDL_Surface* target,
                   uint64_t since, uint64_t now, uint64_t full) {
        size_t still = 0;  // the bottom nodes unchanged since the last frame
        while (still < order.size() && !order[still]->changedSince(since)) ++still;
        const size_t held = layerHolds(order, target, full);
        if (held > 0 && held >= still) {
            SDL_RenderFlush(ren.get());
            copyPixels(layer.pixels.get(), target);
            drawRange(order, layer.nodes.size(), order.size(), screen);
            return;
        }
        clearPending = true;
        // The copy's pixels are kept for the next one of the same size and format: a new
        // surface of a whole screen is cleared by the system page by page.
        SurfacePtr pixels = std::move(layer.pixels);
        layer = {};
        if (still == 0) {
            drawRange(order, 0, order.size(), screen);
            settleClear();
            return;
        }
        drawRange(order, 0, still, screen);
        settleClear();
        SDL_RenderFlush(ren.get());
        if (!pixels || pixels->w != target->w || pixels->h != target->h ||
            pixels->format->format != target->format->format)
            pixels.reset(SDL_CreateRGBSurfaceWithFormat(0, target->w, target->h, 32,
                                                        target->format->format));
        layer.pixels = std::move(pixels);
        if (layer.pixels) {
            copyPixels(target, layer.pixels.get());
            layer.nodes.assign(order.begin(), order.begin() + static_cast<ptrdiff_t>(still));
            layer.stamp = now;
            layer.fullRedraws = full;
        }
        drawRange(order, still, order.size(), screen);
    }

    // Shows the frame drawn: only its changed rectangles when the window's surface is drawn
    // in software.
    void present() {
        if (!window || shownAll || !soft) {
            SDL_RenderPresent(ren.get());
            return;
        }
        SDL_RenderFlush(ren.get());
        if (!shown.empty())
            SDL_UpdateWindowSurfaceRects(win.get(), shown.data(), static_cast<int>(shown.size()));
    }

    void outputSize(int& w, int& h) {
        if (SDL_GetRendererOutputSize(ren.get(), &w, &h) != 0) w = h = 0;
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
        SDL_GetWindowSize(win.get(), &ww, &wh);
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

namespace {

SpriteBook loadBook(Engine& engine) {
    // A missing font is the first thing to tell.
    engine.fonts().sans();
    engine.fonts().serif();
    try {
        return SpriteBook::load(engine.config().assetsDir / "sprites");
    } catch (const std::exception& e) {
        throw RendererError(e.what());
    }
}

}  // namespace

SdlRenderer::SdlRenderer(Engine& engine, SdlRendererOptions o)
    : impl_(std::make_unique<Impl>(engine.fonts(), loadBook(engine))) {
    Impl& m = *impl_;
    m.window = o.window;
    m.remote = &engine.remoteImages();
    SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "linear");
    if (TTF_Init() != 0) throw RendererError(std::string("SDL_ttf: ") + TTF_GetError());
    m.subsystems.ttf = true;
    IMG_Init(IMG_INIT_PNG);
    m.sprites.decodeAhead(o.decodeAhead);
    int w = o.width > 0 ? o.width : engine.screen().width;
    int h = o.height > 0 ? o.height : engine.screen().height;
    if (!o.window) {
        m.soft = true;
        m.makeOffscreen(w, h);
        m.setScreenSize(engine, w, h);
        return;
    }
    if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0)
        throw RendererError(std::string("no display: ") + SDL_GetError());
    m.subsystems.video = true;
    m.win.reset(SDL_CreateWindow(o.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, w,
                                 h, SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI));
    if (!m.win) throw RendererError(std::string("cannot open a window: ") + SDL_GetError());
    // Work posted by a worker wakes an idle loop waiting on the window's events.
    if (static const Uint32 wake = SDL_RegisterEvents(1); wake != static_cast<Uint32>(-1)) {
        m.queue = &engine.mainQueue();
        m.queue->setWake([] {
            SDL_Event e{};
            e.type = wake;
            SDL_PushEvent(&e);
        });
    }
    SDL_SetWindowMinimumSize(m.win.get(), 270, 480);
    // A GL that rasterises on the CPU (llvmpipe under Xvfb or a remote desktop) is several
    // times slower than SDL's own blitter with the fast paths below.
    const bool softGl = withoutDirectRendering(m.win.get()) || softwareGl();
    // SDL's software renderer draws into the window's surface, which X11 would otherwise hand
    // to a GL texture each frame: that software GL again.
    if (softGl) SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    RendererPtr r(SDL_CreateRenderer(m.win.get(), -1,
                                     softGl ? SDL_RENDERER_SOFTWARE : SDL_RENDERER_ACCELERATED));
    if (!r) r.reset(SDL_CreateRenderer(m.win.get(), -1, 0));
    if (!r) throw RendererError(std::string("cannot create a renderer: ") + SDL_GetError());
    SDL_RendererInfo info{};
    m.soft = SDL_GetRendererInfo(r.get(), &info) == 0 && (info.flags & SDL_RENDERER_SOFTWARE);
    m.useRenderer(std::move(r));
    int ow = 0, oh = 0;
    m.outputSize(ow, oh);
    m.setScreenSize(engine, ow, oh);
}

SdlRenderer::~SdlRenderer() {
    if (impl_->queue) impl_->queue->setWake({});
}

void SdlRenderer::wait(Engine& engine, double seconds, bool wakeOnEvent) {
    if (!impl_->window || !wakeOnEvent) {
        Renderer::wait(engine, seconds, wakeOnEvent);
        return;
    }
    if (seconds > 0) SDL_WaitEventTimeout(nullptr, static_cast<int>(std::ceil(seconds * 1000)));
}

std::vector<uint32_t> SdlRenderer::capture(Engine& engine, int* width, int* height) {
    Impl& m = *impl_;
    m.drawFrame(engine);
    int w = 0, h = 0;
    m.outputSize(w, h);
    std::vector<uint32_t> px(static_cast<size_t>(w) * h);
    if (SDL_RenderReadPixels(m.ren.get(), nullptr, SDL_PIXELFORMAT_ARGB8888, px.data(), w * 4) != 0)
        px.clear();
    if (m.window) SDL_RenderPresent(m.ren.get());
    if (width) *width = w;
    if (height) *height = h;
    return px;
}

bool SdlRenderer::windowed() const {
    return impl_->window;
}

double SdlRenderer::lastDrawnShare() const {
    return impl_->drawnShare;
}

size_t SdlRenderer::spriteBytes() const {
    return impl_->sprites.bytes();
}

bool SdlRenderer::coversScreen(Engine& engine, const Node& n) {
    return impl_->coversScreen(n, engine.screen());
}

size_t SdlRenderer::placeholderCount() const {
    return impl_->sprites.unknownCount();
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
                        engine.requestWholeFrame();
                        m.appEvent(engine, AppEvent::Foreground);
                        break;
                    case SDL_WINDOWEVENT_SIZE_CHANGED: {
                        int ow = 0, oh = 0;
                        m.outputSize(ow, oh);
                        m.setScreenSize(engine, ow, oh);
                        engine.requestWholeFrame();
                        break;
                    }
                    case SDL_WINDOWEVENT_SHOWN:
                    case SDL_WINDOWEVENT_EXPOSED:
                        engine.requestWholeFrame();
                        break;
                    case SDL_WINDOWEVENT_CLOSE:
                        engine.input().appEvent(AppEvent::Quit);
                        break;
                    default:
                        break;
                }
                break;
            // Touches arrive as finger events and again as mouse events; take them once.
            case SDL_MOUSEBUTTONDOWN:
            case SDL_MOUSEBUTTONUP:
                if (ev.button.button == SDL_BUTTON_LEFT && ev.button.which != SDL_TOUCH_MOUSEID) {
                    Vec2 at = m.toWorld(engine, ev.button.x, ev.button.y);
                    if (ev.type == SDL_MOUSEBUTTONDOWN)
                        engine.input().pointerDown(at);
                    else
                        engine.input().pointerUp(at);
                }
                break;
            case SDL_MOUSEMOTION:
                if ((ev.motion.state & SDL_BUTTON_LMASK) && ev.motion.which != SDL_TOUCH_MOUSEID)
                    engine.input().pointerMove(m.toWorld(engine, ev.motion.x, ev.motion.y));
                break;
            case SDL_MOUSEWHEEL: {
                if (ev.wheel.which == SDL_TOUCH_MOUSEID || ev.wheel.y == 0) break;
                int x = 0, y = 0;
#if SDL_VERSION_ATLEAST(2, 26, 0)
                x = ev.wheel.mouseX, y = ev.wheel.mouseY;
#else
                SDL_GetMouseState(&x, &y);
#endif
                float notches = static_cast<float>(ev.wheel.y);
                if (ev.wheel.direction == SDL_MOUSEWHEEL_FLIPPED) notches = -notches;
                engine.input().wheel(m.toWorld(engine, x, y), notches);
                break;
            }
            case SDL_FINGERDOWN:
            case SDL_FINGERMOTION:
            case SDL_FINGERUP: {
                if (ev.type == SDL_FINGERDOWN && m.finger < 0) m.finger = ev.tfinger.fingerId;
                if (ev.tfinger.fingerId != m.finger) break;
                const Screen& s = engine.screen();
                Vec2 at = s.toWorld({ev.tfinger.x * s.width, ev.tfinger.y * s.height});
                if (ev.type == SDL_FINGERDOWN) {
                    engine.input().pointerDown(at);
                } else if (ev.type == SDL_FINGERMOTION) {
                    engine.input().pointerMove(at);
                } else {
                    engine.input().pointerUp(at);
                    m.finger = -1;
                }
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
    impl_->present();
    if (impl_->window && !impl_->presented) {
        impl_->presented = true;
        if (double ms = millisecondsSinceStart(); ms >= 0)
            logInfo("renderer: first frame shown " + std::to_string(std::lround(ms)) +
                    " ms after start, " +
                    std::to_string(std::lround(1000.0 * std::clock() / CLOCKS_PER_SEC)) +
                    " ms of CPU");
    }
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
        if (s && SDL_RenderReadPixels(m.ren.get(), nullptr, SDL_PIXELFORMAT_ARGB8888, s->pixels,
                                      s->pitch) == 0)
            ok = IMG_SavePNG(s, file.c_str()) == 0;
        if (s) SDL_FreeSurface(s);
        SDL_RenderPresent(m.ren.get());
    } else {
        SDL_RenderFlush(m.ren.get());
        ok = IMG_SavePNG(m.surface.get(), file.c_str()) == 0;
    }
    if (!ok) logError("renderer: cannot write screenshot " + file.string() + ": " + SDL_GetError());
    return ok;
}

}  // namespace xq
