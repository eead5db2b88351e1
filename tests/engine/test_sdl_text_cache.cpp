// The text cache under a growing dialog: every pixel size on the way opens a face, and the
// faces kept open stay bounded while every size still draws.
#include <SDL2/SDL_ttf.h>
#include <gtest/gtest.h>

#include "engine/fonts.h"
#include "engine/sdl_text_cache.h"

namespace xqtest {
using namespace xq;
namespace {

TEST(TextCache, EverySizeOfAGrowingTextDrawsWithABoundedNumberOfFacesOpen) {
    ASSERT_EQ(TTF_Init(), 0) << TTF_GetError();
    {
        SurfacePtr target(SDL_CreateRGBSurfaceWithFormat(0, 64, 64, 32, SDL_PIXELFORMAT_ARGB8888));
        RendererPtr ren{SDL_CreateSoftwareRenderer(target.get())};
        ASSERT_TRUE(ren);
        Fonts fonts;
        ScaledTextures scaled;
        scaled.reset(ren.get());
        TextCache texts(fonts, scaled);
        texts.reset(ren.get());
        Text t;
        t.value = "每日签到";
        for (int px = 1; px <= static_cast<int>(2 * TextCache::kMaxFonts); ++px) {
            const Texture* drawn = texts.text(t, px);
            ASSERT_TRUE(drawn) << px;
            EXPECT_GT(drawn->h, 0) << px;
            EXPECT_LE(texts.fontsOpen(), TextCache::kMaxFonts) << px;
        }
        // A face closed long ago opens again for a new text at its size.
        t.value = "排行榜";
        const Texture* again = texts.text(t, 1);
        ASSERT_TRUE(again);
        EXPECT_GT(again->w, 0);
        EXPECT_LE(texts.fontsOpen(), TextCache::kMaxFonts);
    }
    TTF_Quit();
}

}  // namespace
}  // namespace xqtest
