/*
 * Keeps a frame's redraw list short: addDirty folds each box in as it arrives, then cutToScreen
 * trims the list and weighs it against the screen.
 */
#include "engine/sdl_dirty.h"

#include <algorithm>

namespace xq {

void addDirty(std::vector<SDL_Rect>& rects, SDL_Rect r) {
    if (r.w <= 0 || r.h <= 0) return;
    // A grown r may reach boxes already passed, so each merge restarts the scan.
    for (bool merged = true; merged;) {
        merged = false;
        for (size_t i = 0; i < rects.size(); ++i) {
            SDL_Rect u;
            SDL_UnionRect(&rects[i], &r, &u);
            // Two 10 x 10 boxes 5 apart span 250, the limit (200 * 5 / 4), and merge; 6 apart they
            // span 260 and stay separate.
            if (rectArea(u) > (rectArea(rects[i]) + rectArea(r)) * 5 / 4) continue;
            r = u;
            rects.erase(rects.begin() + static_cast<ptrdiff_t>(i));
            merged = true;
            break;
        }
    }
    rects.push_back(r);
    if (rects.size() <= kMaxDirtyRects) return;
    SDL_Rect all = rects[0];
    for (auto& x : rects) SDL_UnionRect(&all, &x, &all);
    rects.assign(1, all);
}

double cutToScreen(std::vector<SDL_Rect>& rects, int w, int h) {
    SDL_Rect bounds{0, 0, w, h};
    long total = 0;
    for (auto& r : rects) {
        SDL_IntersectRect(&r, &bounds, &r);
        total += rectArea(r);
    }
    std::erase_if(rects, [](const SDL_Rect& r) { return r.w <= 0 || r.h <= 0; });
    // Overlaps count twice, so the share can pass 1.
    return static_cast<double>(total) / std::max(1L, rectArea(bounds));
}

}  // namespace xq
