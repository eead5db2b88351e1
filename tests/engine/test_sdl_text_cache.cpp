// The text cache under a growing dialog: every pixel size on the way draws through one face
// per typeface, set to each size in turn, and draws what a face opened at that size draws.
#include <SDL2/SDL_ttf.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "engine/fonts.h"
#include "engine/sdl_text_cache.h"

namespace xqtest {
using namespace xq;
namespace {

// The ARGB pixels of ren's w x h texture, copied unblended onto a target of its size.
std::vector<uint32_t> pixelsOf(SDL_Renderer* ren, SDL_Texture* tex, int w, int h) {
    TexturePtr target{
        SDL_CreateTexture(ren, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_TARGET, w, h)};
    std::vector<uint32_t> px(static_cast<size_t>(w) * h);
    SDL_SetRenderTarget(ren, target.get());
    SDL_SetTextureBlendMode(tex, SDL_BLENDMODE_NONE);
    SDL_RenderCopy(ren, tex, nullptr, nullptr);
    SDL_RenderReadPixels(ren, nullptr, SDL_PIXELFORMAT_ARGB8888, px.data(), w * 4);
    SDL_SetRenderTarget(ren, nullptr);
    return px;
}

class TextCacheTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(TTF_Init(), 0) << TTF_GetError(); }
    void TearDown() override { TTF_Quit(); }
};

TEST_F(TextCacheTest, EverySizeOfAGrowingTextDrawsThroughOneFacePerTypeface) {
    SurfacePtr target(SDL_CreateRGBSurfaceWithFormat(0, 64, 64, 32, SDL_PIXELFORMAT_ARGB8888));
    RendererPtr ren{SDL_CreateSoftwareRenderer(target.get())};
    ASSERT_TRUE(ren);
    Fonts fonts;
    ScaledTextures scaled;
    scaled.reset(ren.get());
    TextCache texts(fonts, scaled);
    texts.reset(ren.get());
    Text sans, serif;
    sans.value = "每日签到";
    serif.value = "帥";
    serif.face = TextFace::Serif;
    for (int px = 1; px <= 64; ++px) {
        for (const Text* t : {&sans, &serif}) {
            const Texture* drawn = texts.text(*t, px);
            ASSERT_TRUE(drawn) << px;
            EXPECT_GT(drawn->h, 0) << px;
        }
        EXPECT_EQ(texts.fontsOpen(), 2u) << px;
    }
}

TEST_F(TextCacheTest, AFaceSetToASizeDrawsWhatAFaceOpenedAtItDraws) {
    SurfacePtr target(SDL_CreateRGBSurfaceWithFormat(0, 64, 64, 32, SDL_PIXELFORMAT_ARGB8888));
    RendererPtr ren{SDL_CreateSoftwareRenderer(target.get())};
    Fonts fonts;
    ScaledTextures scaled;
    scaled.reset(ren.get());
    TextCache texts(fonts, scaled);
    texts.reset(ren.get());
    Text t;
    t.value = "看视频领取5倍奖励";
    t.colour = {0.45f, 0.25f, 0.1f, 1};
    // Sizes on the way down and up again, each after another size.
    for (int px : {40, 12, 37, 36, 90, 36}) {
        t.value += "!";  // a new text each time, so each is rasterised
        const Texture* drawn = texts.text(t, px);
        ASSERT_TRUE(drawn) << px;
        FontPtr fresh{TTF_OpenFontIndex(fonts.sans().file.c_str(), px, fonts.sans().index)};
        ASSERT_TRUE(fresh) << TTF_GetError();
        SurfacePtr want{TTF_RenderUTF8_Blended(fresh.get(), t.value.c_str(), {115, 64, 26, 255})};
        ASSERT_TRUE(want);
        ASSERT_EQ(drawn->w, want->w) << px;
        ASSERT_EQ(drawn->h, want->h) << px;
        TexturePtr wantTex{SDL_CreateTextureFromSurface(ren.get(), want.get())};
        const std::vector<uint32_t> got = pixelsOf(ren.get(), drawn->tex.get(), drawn->w, drawn->h);
        EXPECT_NE(std::count(got.begin(), got.end(), 0u), static_cast<long>(got.size())) << px;
        EXPECT_EQ(got, pixelsOf(ren.get(), wantTex.get(), want->w, want->h)) << px;
    }
}

}  // namespace
}  // namespace xqtest
