#include "engine/sdl_blit.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <algorithm>
#include <cmath>
#include <cstring>

namespace xq {

namespace {

// One pixel of the turn: the bilinear sample of the 2 x 2 neighbourhood at p (16-bit
// fractions ex, ey), blended over d by its alpha.
uint32_t turnPixel(const uint32_t* p, int tw, int ex, int ey, uint32_t d) {
    const uint32_t c00 = p[0], c01 = p[1], c10 = p[tw], c11 = p[tw + 1];
    uint32_t s = 0;
    for (int shift = 0; shift < 32; shift += 8) {
        const int a = c00 >> shift & 0xff, b = c01 >> shift & 0xff, c = c10 >> shift & 0xff,
                  e = c11 >> shift & 0xff;
        const int t1 = ((((b - a) * ex) >> 16) + a) & 0xff;
        const int t2 = ((((e - c) * ex) >> 16) + c) & 0xff;
        s |= static_cast<uint32_t>(((((t2 - t1) * ey) >> 16) + t1) & 0xff) << shift;
    }
    const uint32_t alpha = s >> 24;
    if (alpha == 0) return d;
    if (alpha == 0xff) return s;
    // Each channel (s * a >> 8) + (d * (255 - a) >> 8); alpha takes s * 255.
    const uint32_t keep = 0xff - alpha;
    uint32_t mixed = 0;
    for (int shift = 0; shift < 32; shift += 8) {
        const uint32_t k = shift == 24 ? 0xff : alpha;
        mixed |= (((s >> shift & 0xff) * k >> 8) + ((d >> shift & 0xff) * keep >> 8)) << shift;
    }
    return mixed;
}

// n pixels of a row of the turn, from the 16.16 source step (sdx, sdy) on by (dx, dy) a
// pixel; every step lands inside the sprite.
void turnRow(const uint32_t* source, int tw, uint32_t* row, int n, int sdx, int sdy, int dx,
             int dy) {
    int x = 0;
#if defined(__SSE2__)
    // Four pixels at a time in 16-bit lanes, two pixels a register: the same arithmetic,
    // so the same pixels. A 16-bit fraction e past 0x7fff reads as e - 0x10000 to the
    // signed high multiply; adding the difference back makes it (d * e) >> 16 exactly.
    const __m128i zero = _mm_setzero_si128();
    const __m128i alphaLanes = _mm_set_epi16(-1, 0, 0, 0, -1, 0, 0, 0);
    const __m128i full = _mm_set1_epi16(0xff);
    const auto lerp = [](__m128i a, __m128i b, __m128i e) {
        const __m128i d = _mm_sub_epi16(b, a);
        const __m128i hi =
            _mm_add_epi16(_mm_mulhi_epi16(d, e), _mm_and_si128(d, _mm_srai_epi16(e, 15)));
        return _mm_add_epi16(a, hi);
    };
    // The neighbourhoods of steps i and i + 1: their top pairs, their bottom pairs.
    struct Pair {
        __m128i top, bottom;
    };
    const auto fetch = [&](int i) {
        const int ax = sdx + i * dx, ay = sdy + i * dy, bx = ax + dx, by = ay + dy;
        const uint32_t* p = source + static_cast<size_t>(ay >> 16) * tw + (ax >> 16);
        const uint32_t* q = source + static_cast<size_t>(by >> 16) * tw + (bx >> 16);
        return Pair{_mm_unpacklo_epi32(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(p)),
                                       _mm_loadl_epi64(reinterpret_cast<const __m128i*>(q))),
                    _mm_unpacklo_epi32(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(p + tw)),
                                       _mm_loadl_epi64(reinterpret_cast<const __m128i*>(q + tw)))};
    };
    // Their samples in 16-bit lanes.
    const auto sample = [&](int i, const Pair& n) {
        const int ax = sdx + i * dx, ay = sdy + i * dy, bx = ax + dx, by = ay + dy;
        const auto lanes = [](int a, int b) {
            const auto sa = static_cast<short>(a & 0xffff), sb = static_cast<short>(b & 0xffff);
            return _mm_set_epi16(sb, sb, sb, sb, sa, sa, sa, sa);
        };
        const __m128i ex = lanes(ax, bx), ey = lanes(ay, by);
        const __m128i t1 = lerp(_mm_unpacklo_epi8(n.top, zero), _mm_unpackhi_epi8(n.top, zero), ex);
        const __m128i t2 =
            lerp(_mm_unpacklo_epi8(n.bottom, zero), _mm_unpackhi_epi8(n.bottom, zero), ex);
        return lerp(t1, t2, ey);
    };
    // s over d (both in 16-bit lanes) by the alpha of s, alpha taking s * 255.
    const auto over = [&](__m128i s, __m128i d) {
        const __m128i a = _mm_shufflehi_epi16(_mm_shufflelo_epi16(s, 0xff), 0xff);
        const __m128i k =
            _mm_or_si128(_mm_andnot_si128(alphaLanes, a), _mm_and_si128(alphaLanes, full));
        return _mm_add_epi16(_mm_srli_epi16(_mm_mullo_epi16(s, k), 8),
                             _mm_srli_epi16(_mm_mullo_epi16(d, _mm_sub_epi16(full, a)), 8));
    };
    const __m128i opaque = _mm_set1_epi32(0xff), alphaBytes = _mm_set1_epi32(-0x1000000);
    for (; x + 4 <= n; x += 4) {
        // Four neighbourhoods without a visible pixel sample clear: nothing to draw.
        const Pair a = fetch(x), b = fetch(x + 2);
        const __m128i seen = _mm_and_si128(
            _mm_or_si128(_mm_or_si128(a.top, a.bottom), _mm_or_si128(b.top, b.bottom)), alphaBytes);
        if (_mm_movemask_epi8(_mm_cmpeq_epi32(seen, zero)) == 0xffff) continue;
        const __m128i lo = sample(x, a), hi = sample(x + 2, b);
        const __m128i s = _mm_packus_epi16(lo, hi);
        const __m128i alpha = _mm_srli_epi32(s, 24);
        const __m128i clear = _mm_cmpeq_epi32(alpha, zero);
        if (_mm_movemask_epi8(clear) == 0xffff) continue;
        auto* at = reinterpret_cast<__m128i*>(row + x);
        const __m128i d = _mm_loadu_si128(at);
        const __m128i mixed = _mm_packus_epi16(over(lo, _mm_unpacklo_epi8(d, zero)),
                                               over(hi, _mm_unpackhi_epi8(d, zero)));
        // Clear samples keep d, opaque ones are s as it is, the rest blend.
        const __m128i solid = _mm_cmpeq_epi32(alpha, opaque);
        __m128i px = _mm_or_si128(_mm_and_si128(solid, s), _mm_andnot_si128(solid, mixed));
        px = _mm_or_si128(_mm_and_si128(clear, d), _mm_andnot_si128(clear, px));
        _mm_storeu_si128(at, px);
    }
#endif
    for (; x < n; ++x) {
        const int ax = sdx + x * dx, ay = sdy + x * dy;
        const uint32_t* p = source + static_cast<size_t>(ay >> 16) * tw + (ax >> 16);
        row[x] = turnPixel(p, tw, ax & 0xffff, ay & 0xffff, row[x]);
    }
}

}  // namespace

void turnPixels(SDL_Renderer* ren, SDL_Surface* target, const SDL_Rect& bounds,
                const uint32_t* source, int tw, int th, const SDL_Rect& final,
                const SDL_FPoint& pivot, double angle) {
    // The bounding box of the turned pixel centres, and the turn as 16.16 steps.
    const double rad = angle * (M_PI / 180.0), sn = std::sin(rad), cs = std::cos(rad);
    double xs[4], ys[4];
    const double corners[4][2] = {
        {0.5, 0.5}, {tw - 0.5, 0.5}, {0.5, th - 0.5}, {tw - 0.5, th - 0.5}};
    for (int i = 0; i < 4; ++i) {
        double sx = corners[i][0] - pivot.x, sy = corners[i][1] - pivot.y;
        xs[i] = cs * sx - sn * sy + pivot.x;
        ys[i] = sn * sx + cs * sy + pivot.y;
    }
    const int minx = static_cast<int>(std::floor(std::min({xs[0], xs[1], xs[2], xs[3]})));
    const int maxx = static_cast<int>(std::ceil(std::max({xs[0], xs[1], xs[2], xs[3]})));
    const int miny = static_cast<int>(std::floor(std::min({ys[0], ys[1], ys[2], ys[3]})));
    const int maxy = static_cast<int>(std::ceil(std::max({ys[0], ys[1], ys[2], ys[3]})));
    const int isin = static_cast<int>(-sn * 65536.0), icos = static_cast<int>(cs * 65536.0);
    const int cx = static_cast<int>(pivot.x * 65536.0), cy = static_cast<int>(pivot.y * 65536.0);
    // Where the box lands, cut to the clip and the target.
    const SDL_Rect box{final.x + minx, final.y + miny, maxx - minx, maxy - miny};
    SDL_Rect out;
    if (!SDL_IntersectRect(&box, &bounds, &out)) return;
    SDL_RenderFlush(ren);  // queued draws land first
    // A source step lands inside the sprite when its 2 x 2 neighbourhood does.
    const auto inside = [tw, th](int sdx, int sdy) {
        const int sx = sdx >> 16, sy = sdy >> 16;
        return sx >= 0 && sy >= 0 && sx < tw - 1 && sy < th - 1;
    };
    for (int y = out.y - box.y; y < out.y - box.y + out.h; ++y) {
        const double rx = minx + 0.5 - pivot.x, ry = miny + y + 0.5 - pivot.y;
        const int x0 = out.x - box.x;
        int sdx = static_cast<int>((icos * rx - isin * ry) + cx - (1 << 15)) + x0 * icos;
        int sdy = static_cast<int>((isin * rx + icos * ry) + cy - (1 << 15)) + x0 * isin;
        auto* row = reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(target->pixels) +
                                                static_cast<size_t>(box.y + y) * target->pitch) +
                    out.x;
        // The steps inside the sprite form one run (both coordinates move linearly): the
        // pixels either side of it are left as they are.
        int first = 0, last = out.w;
        while (first < last && !inside(sdx + first * icos, sdy + first * isin)) ++first;
        while (last > first && !inside(sdx + (last - 1) * icos, sdy + (last - 1) * isin)) --last;
        turnRow(source, tw, row + first, last - first, sdx + first * icos, sdy + first * isin, icos,
                isin);
    }
}

void fillBlended(SDL_Renderer* ren, SDL_Surface* surface, const SDL_Rect& area, uint8_t r,
                 uint8_t g, uint8_t b, uint8_t a) {
    SDL_RenderFlush(ren);  // queued draws land first
    const uint32_t inv = 255 - a;
    // Each channel: (t + 128 + ((t + 128) >> 8)) >> 8 is t / 255 rounded, no division.
    const uint32_t pr = r * a + 128, pg = g * a + 128, pb = b * a + 128;
    auto div255 = [](uint32_t t) { return (t + (t >> 8)) >> 8; };
    for (int y = area.y; y < area.y + area.h; ++y) {
        auto* row = reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(surface->pixels) +
                                                static_cast<size_t>(y) * surface->pitch);
        int x = area.x;
        const int end = area.x + area.w;
#if defined(__SSE2__)
        // Four pixels at a time in 16-bit lanes (bytes B, G, R, A in memory); the same
        // arithmetic, so the same pixels.
        const __m128i zero = _mm_setzero_si128(), keep = _mm_set1_epi16(static_cast<short>(inv));
        const __m128i add = _mm_setr_epi16(static_cast<short>(pb), static_cast<short>(pg),
                                           static_cast<short>(pr), 0, static_cast<short>(pb),
                                           static_cast<short>(pg), static_cast<short>(pr), 0);
        const __m128i opaque = _mm_set1_epi32(static_cast<int>(0xff000000u));
        for (; x + 4 <= end; x += 4) {
            auto* at = reinterpret_cast<__m128i*>(row + x);
            const __m128i d = _mm_loadu_si128(at);
            __m128i lo = _mm_add_epi16(_mm_mullo_epi16(_mm_unpacklo_epi8(d, zero), keep), add);
            __m128i hi = _mm_add_epi16(_mm_mullo_epi16(_mm_unpackhi_epi8(d, zero), keep), add);
            lo = _mm_srli_epi16(_mm_add_epi16(lo, _mm_srli_epi16(lo, 8)), 8);
            hi = _mm_srli_epi16(_mm_add_epi16(hi, _mm_srli_epi16(hi, 8)), 8);
            _mm_storeu_si128(at, _mm_or_si128(_mm_packus_epi16(lo, hi), opaque));
        }
#endif
        for (; x < end; ++x) {
            const uint32_t d = row[x];
            const uint32_t nr = div255(pr + (d >> 16 & 0xff) * inv);
            const uint32_t ng = div255(pg + (d >> 8 & 0xff) * inv);
            const uint32_t nb = div255(pb + (d & 0xff) * inv);
            row[x] = 0xff000000u | nr << 16 | ng << 8 | nb;
        }
    }
}

// Copies r (the whole surface by default) between surfaces of the same size and format.
void copyPixels(SDL_Surface* from, SDL_Surface* to, const SDL_Rect* r) {
    SDL_Rect all{0, 0, from->w, from->h}, part;
    if (!SDL_IntersectRect(r ? r : &all, &all, &part)) return;
    const size_t row = static_cast<size_t>(part.w) * 4, x = static_cast<size_t>(part.x) * 4;
    for (int y = part.y; y < part.y + part.h; ++y)
        std::memcpy(
            static_cast<uint8_t*>(to->pixels) + static_cast<size_t>(y) * to->pitch + x,
            static_cast<const uint8_t*>(from->pixels) + static_cast<size_t>(y) * from->pitch + x,
            row);
}

}  // namespace xq
