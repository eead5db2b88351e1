// Pictures decoded at the size they are drawn: the area filter that shrinks them, the cache
// that keeps one shrunk copy per sprite (or the whole picture when it is drawn larger or at a
// size that changes), and pictures decoded ahead on threads.
#include <SDL2/SDL_image.h>
#include <gtest/gtest.h>

#include <vector>

#include "engine/sdl_sprite_cache.h"

namespace xqtest {
using namespace xq;
namespace {

SurfacePtr pixels(int w, int h, const std::vector<uint32_t>& argb, uint32_t format) {
    SurfacePtr s(SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, format));
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            uint32_t p = argb[static_cast<size_t>(y * w + x)];
            // ABGR: red and blue change places.
            if (format == SDL_PIXELFORMAT_ABGR8888)
                p = (p & 0xff00ff00u) | (p >> 16 & 0xff) | (p & 0xff) << 16;
            static_cast<uint32_t*>(s->pixels)[y * s->pitch / 4 + x] = p;
        }
    return s;
}

std::vector<uint32_t> read(SDL_Surface* s) {
    std::vector<uint32_t> out;
    for (int y = 0; y < s->h; ++y)
        for (int x = 0; x < s->w; ++x)
            out.push_back(static_cast<const uint32_t*>(s->pixels)[y * s->pitch / 4 + x]);
    return out;
}

TEST(Shrink, EachPixelIsTheAlphaWeightedMeanOfTheAreaUnderIt) {
    struct Case {
        const char* what;
        int sw, sh;
        std::vector<uint32_t> src;
        int w, h;
        std::vector<uint32_t> want;
    };
    const std::vector<Case> cases = {
        {"four colours to one",
         2,
         2,
         {0xffff0000, 0xff00ff00, 0xff0000ff, 0xffffffff},
         1,
         1,
         {0xff808080}},
        {"a clear pixel lends no colour", 2, 1, {0xffff0000, 0x0000ff00}, 1, 1, {0x80ff0000}},
        {"a third of a pixel each side",
         3,
         1,
         {0xff000000, 0xffffffff, 0xff5a5a5a},
         2,
         1,
         {0xff555555, 0xff919191}},
        {"the same size is a copy", 2, 1, {0xff102030, 0x80405060}, 2, 1, {0xff102030, 0x80405060}},
        {"rows and columns at once",
         4,
         2,
         {0xff000000, 0xff000000, 0xffffffff, 0xffffffff, 0xff000000, 0xff000000, 0xffffffff,
          0xffffffff},
         2,
         1,
         {0xff000000, 0xffffffff}},
    };
    for (const Case& c : cases)
        for (uint32_t format : {SDL_PIXELFORMAT_ARGB8888, SDL_PIXELFORMAT_ABGR8888}) {
            SurfacePtr src = pixels(c.sw, c.sh, c.src, format);
            SurfacePtr out = shrink(src.get(), c.w, c.h);
            ASSERT_NE(out, nullptr) << c.what;
            EXPECT_EQ(out->format->format, SDL_PIXELFORMAT_ARGB8888);
            EXPECT_EQ(read(out.get()), c.want)
                << c.what << " from " << SDL_GetPixelFormatName(format);
        }
}

TEST(Shrink, RefusesToGrow) {
    SurfacePtr src = pixels(2, 2, {0, 0, 0, 0}, SDL_PIXELFORMAT_ARGB8888);
    EXPECT_EQ(shrink(src.get(), 3, 2), nullptr);
    EXPECT_EQ(shrink(src.get(), 0, 1), nullptr);
}

// A texture drawn at a new size every frame (a dialog growing in) keeps only its last few
// copies; a copy asked for again stays, and one dropped is made again as it was.
TEST(ScaledTextures, KeepAFewSizesOfATextureTheLeastRecentlyAskedForGoingFirst) {
    SurfacePtr target(SDL_CreateRGBSurfaceWithFormat(0, 64, 64, 32, SDL_PIXELFORMAT_ARGB8888));
    RendererPtr ren{SDL_CreateSoftwareRenderer(target.get())};
    ScaledTextures scaled;
    scaled.reset(ren.get());
    SurfacePtr src =
        pixels(2, 2, {0xffff0000, 0xff00ff00, 0xff0000ff, 0x80ffffff}, SDL_PIXELFORMAT_ARGB8888);
    const Texture a = makeTexture(ren.get(), src.get(), true),
                  b = makeTexture(ren.get(), src.get(), true);
    auto copyPixels = [&](SDL_Texture* copy, int w, int h) {
        std::vector<uint32_t> px(static_cast<size_t>(w) * h);
        SDL_SetRenderTarget(ren.get(), copy);
        SDL_RenderReadPixels(ren.get(), nullptr, SDL_PIXELFORMAT_ARGB8888, px.data(), w * 4);
        SDL_SetRenderTarget(ren.get(), nullptr);
        return px;
    };
    SDL_Texture* first = scaled.get(a, 10, 10);
    ASSERT_NE(first, nullptr);
    const std::vector<uint32_t> firstPixels = copyPixels(first, 10, 10);
    SDL_Texture* other = scaled.get(b, 10, 10);
    for (int s = 11; s < 11 + static_cast<int>(ScaledTextures::kSizesKept) - 1; ++s)
        ASSERT_NE(scaled.get(a, s, s), nullptr);
    EXPECT_EQ(scaled.get(a, 10, 10), first) << "still kept, and now the most recently asked for";
    const size_t kept = scaled.bytes();
    // One size more: the least recently asked for (11 x 11) goes, the others stay.
    ASSERT_NE(scaled.get(a, 30, 30), nullptr);
    EXPECT_EQ(scaled.bytes(), kept - 11 * 11 * 4 + 30 * 30 * 4);
    EXPECT_EQ(scaled.get(a, 10, 10), first);
    EXPECT_EQ(scaled.get(b, 10, 10), other) << "another texture's copies are its own";
    // A dialog's pop-in: a size per frame, and what is kept stays a few copies.
    for (int s = 31; s < 60; ++s) ASSERT_NE(scaled.get(a, s, s), nullptr);
    size_t most = 0;
    for (int s = 60 - static_cast<int>(ScaledTextures::kSizesKept); s < 60; ++s)
        most += static_cast<size_t>(s) * s * 4;
    EXPECT_EQ(scaled.bytes(), most + 10 * 10 * 4);  // and the other texture's copy
    // Made again, a dropped size has the pixels it had.
    SDL_Texture* again = scaled.get(a, 10, 10);
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(copyPixels(again, 10, 10), firstPixels);
}

class SpriteCacheTest : public ::testing::Test {
protected:
    SurfacePtr target{SDL_CreateRGBSurfaceWithFormat(0, 64, 64, 32, SDL_PIXELFORMAT_ARGB8888)};
    RendererPtr ren{SDL_CreateSoftwareRenderer(target.get())};
    SpriteCache cache{SpriteBook::load(std::filesystem::path(XQ_ASSETS_DIR) / "sprites")};
    void SetUp() override {
        IMG_Init(IMG_INIT_PNG);  // before any decoding on threads, as the renderer does
        cache.reset(ren.get());
    }
};

// "chess_shi_red" is a 96 x 96 picture.
TEST_F(SpriteCacheTest, DrawnSmallerItIsDecodedAtThatSizeOnce) {
    const Texture* t = cache.sprite("chess_shi_red", 48, 40);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->w, 48);
    EXPECT_EQ(t->h, 40);
    EXPECT_EQ(cache.bytes(), 48u * 40 * 4);
    EXPECT_EQ(cache.sprite("chess_shi_red", 48, 40), t);
}

TEST_F(SpriteCacheTest, DrawnAtItsSizeOrLargerItIsTheWholePicture) {
    for (auto [w, h] : {std::pair{96, 96}, {200, 50}, {50, 200}}) {
        const Texture* t = cache.sprite("chess_shi_red", w, h);
        ASSERT_NE(t, nullptr);
        EXPECT_EQ(t->w, 96);
        EXPECT_EQ(t->h, 96);
    }
    EXPECT_EQ(cache.bytes(), 96u * 96 * 4);
}

TEST_F(SpriteCacheTest, ASecondSizeTurnsToTheWholePictureForGood) {
    ScaledTextures scaled;
    scaled.reset(ren.get());
    ASSERT_NE(cache.sprite("chess_shi_red", 48, 48), nullptr);
    const Texture* t = cache.sprite("chess_shi_red", 47, 47);  // a tween's next frame
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->w, 96);
    cache.endFrame(scaled);
    EXPECT_EQ(cache.bytes(), 96u * 96 * 4);
    EXPECT_EQ(cache.sprite("chess_shi_red", 48, 48)->w, 96);
}

// Pictures decoded ahead on threads give the textures of pictures decoded when drawn.
TEST_F(SpriteCacheTest, DecodedAheadTheyDrawAsDecodedWhenDrawn) {
    SpriteCache fresh{SpriteBook::load(std::filesystem::path(XQ_ASSETS_DIR) / "sprites")};
    fresh.reset(ren.get());
    cache.decodeAhead({"chess_shi_red", "chess_bg_red", "bar_bg", "no_such_sprite"});
    auto pixels = [&](const Texture* t) {
        std::vector<uint32_t> px(static_cast<size_t>(t->w) * t->h);
        SDL_Texture* before = SDL_GetRenderTarget(ren.get());
        TexturePtr copy(SDL_CreateTexture(ren.get(), SDL_PIXELFORMAT_ARGB8888,
                                          SDL_TEXTUREACCESS_TARGET, t->w, t->h));
        SDL_SetRenderTarget(ren.get(), copy.get());
        SDL_RenderCopy(ren.get(), t->tex.get(), nullptr, nullptr);
        SDL_RenderReadPixels(ren.get(), nullptr, SDL_PIXELFORMAT_ARGB8888, px.data(), t->w * 4);
        SDL_SetRenderTarget(ren.get(), before);
        return px;
    };
    const Texture* a = cache.sprite("chess_shi_red", 48, 48);
    const Texture* b = fresh.sprite("chess_shi_red", 48, 48);
    ASSERT_TRUE(a && b);
    EXPECT_EQ(pixels(a), pixels(b));
    a = cache.sprite("chess_bg_red");
    b = fresh.sprite("chess_bg_red");
    ASSERT_TRUE(a && b);
    EXPECT_EQ(pixels(a), pixels(b));
    const SpriteEntry* bar = cache.book().find("bar_bg");
    ASSERT_TRUE(bar && bar->slice);
    a = cache.sliced("bar_bg", *bar, 300, 30);
    b = fresh.sliced("bar_bg", *bar, 300, 30);
    ASSERT_TRUE(a && b);
    EXPECT_EQ(pixels(a), pixels(b));
    ScaledTextures scaled;
    scaled.reset(ren.get());
    cache.endFrame(scaled);  // nothing left waiting on a thread
}

// A dialog's mask is one colour stretched over the screen: its texture keeps one pixel of it
// whatever the size, and stands for the size asked for.
TEST_F(SpriteCacheTest, ASlicedSpriteOfOneColourKeepsOnePixel) {
    const SpriteEntry* mask = cache.book().find("mask");
    ASSERT_TRUE(mask && mask->slice);
    SurfacePtr png(IMG_Load(mask->file.c_str()));
    ASSERT_TRUE(png);
    SurfacePtr argb(SDL_ConvertSurfaceFormat(png.get(), SDL_PIXELFORMAT_ARGB8888, 0));
    const uint32_t colour = *static_cast<const uint32_t*>(argb->pixels);
    struct Case {
        const char* what;
        int w, h;
    };
    for (const Case& c : {Case{"a whole screen", 1080, 2600}, Case{"its picture's size", 8, 8},
                          Case{"smaller than its insets", 4, 2}, Case{"a pixel", 1, 1}}) {
        const Texture* t = cache.sliced("mask", *mask, c.w, c.h);
        ASSERT_NE(t, nullptr) << c.what;
        EXPECT_EQ(t->w, c.w) << c.what;
        EXPECT_EQ(t->h, c.h) << c.what;
        EXPECT_EQ(t->solid, colour) << c.what;
        int w = 0, h = 0;
        SDL_QueryTexture(t->tex.get(), nullptr, nullptr, &w, &h);
        EXPECT_EQ(std::pair(w, h), std::pair(1, 1)) << c.what;
    }
    // Stretched like any texture, it is its colour everywhere.
    const Texture* t = cache.sliced("mask", *mask, 64, 64);
    SDL_SetTextureBlendMode(t->tex.get(), SDL_BLENDMODE_NONE);
    SDL_RenderCopy(ren.get(), t->tex.get(), nullptr, nullptr);
    SDL_RenderFlush(ren.get());
    EXPECT_EQ(read(target.get()), std::vector<uint32_t>(64 * 64, colour));
    // A sliced sprite of more than one colour keeps every pixel.
    const SpriteEntry* bar = cache.book().find("bar_bg");
    ASSERT_TRUE(bar && bar->slice);
    const Texture* b = cache.sliced("bar_bg", *bar, 300, 30);
    ASSERT_NE(b, nullptr);
    EXPECT_FALSE(b->solid);
    int w = 0, h = 0;
    SDL_QueryTexture(b->tex.get(), nullptr, nullptr, &w, &h);
    EXPECT_EQ(std::pair(w, h), std::pair(300, 30));
}

TEST_F(SpriteCacheTest, UnknownOrUnreadableSpritesAreNull) {
    EXPECT_EQ(cache.sprite("no_such_sprite", 10, 10), nullptr);
    EXPECT_EQ(cache.sprite("no_such_sprite"), nullptr);
}

}  // namespace
}  // namespace xqtest
