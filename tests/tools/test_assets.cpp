// Checks the generated sprite book and sound clips against the names and formats the game loads.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

namespace {
namespace fs = std::filesystem;
const fs::path ASSETS = XQ_ASSETS_DIR;

// A missing file is recorded as a failure, but EXPECT does not stop the function; ASSERT cannot be
// used here because it returns a value. The parse of the unreadable stream then throws, which ends
// the test.
nlohmann::json ReadJson(const fs::path& file) {
    std::ifstream in(file);
    EXPECT_TRUE(in) << file;
    return nlohmann::json::parse(in);
}

// Returns at most limit bytes. The vector is cut to what was really read, so a short file gives
// fewer bytes and one that cannot be opened gives none. Callers check the size before they index.
std::vector<unsigned char> ReadBytes(const fs::path& file, size_t limit) {
    std::ifstream in(file, std::ios::binary);
    std::vector<unsigned char> bytes(limit);
    in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(limit));
    bytes.resize(static_cast<size_t>(in.gcount()));
    return bytes;
}

// PNG stores its numbers with the highest byte first: 00 00 04 38 gives 4 * 256 + 56 = 1080. The
// caller must make sure that four bytes exist from at onwards.
uint32_t Be32(const std::vector<unsigned char>& b, size_t at) {
    return uint32_t(b[at]) << 24 | uint32_t(b[at + 1]) << 16 | uint32_t(b[at + 2]) << 8 | b[at + 3];
}
// WAV stores its numbers with the lowest byte first: 22 56 00 00 gives 0x5622 = 22050.
uint32_t Le32(const std::vector<unsigned char>& b, size_t at) {
    return uint32_t(b[at]) | uint32_t(b[at + 1]) << 8 | uint32_t(b[at + 2]) << 16 |
           uint32_t(b[at + 3]) << 24;
}
uint16_t Le16(const std::vector<unsigned char>& b, size_t at) {
    return uint16_t(b[at] | b[at + 1] << 8);
}

// Builds the list from fixed names, piece names made of kind and colour, and numbered runs. The
// names are looked up as exact keys, so a spelling changed here must change in the book as well.
std::vector<std::string> RequiredSprites() {
    std::vector<std::string> names = {"board",
                                      "chess_bg_red",
                                      "chess_bg_black",
                                      "chess_hold_red",
                                      "chess_hold_black",
                                      "shadow",
                                      "shadwo2",
                                      "chess_step_green",
                                      "chess_step_red",
                                      "chess_dot",
                                      "chess_step",
                                      "blank",
                                      "dou1",
                                      "dou2",
                                      "dou1_big",
                                      "dou2_big",
                                      "sign_box",
                                      "sign_box2",
                                      "cbon",
                                      "cboff",
                                      "effect0",
                                      "effect1",
                                      "bg0",
                                      "bg1",
                                      "toplist_1",
                                      "toplist_2",
                                      "toplist_3",
                                      "toplist_bg2",
                                      "sr",
                                      "sl",
                                      "res3_cj_w",
                                      "res3_cj_l",
                                      "res3_cj_r",
                                      "7i_06",
                                      "mask",
                                      "white",
                                      "panel",
                                      "button_red",
                                      "button_green",
                                      "button_yellow",
                                      "bar_bg",
                                      "bar_fill",
                                      "toast_bg",
                                      "bg_home",
                                      "bg_table",
                                      "close",
                                      "back",
                                      "wheel",
                                      "wheel_pointer",
                                      "title_logo"};
    // Seven kinds in two colours add 14 names, from chess_bing_red to chess_jiang_black.
    for (const char* kind : {"bing", "pao", "che", "ma", "xiang", "shi", "jiang"})
        for (const char* colour : {"red", "black"})
            names.push_back(std::string("chess_") + kind + "_" + colour);
    // appended piecewise: "x" + std::to_string(i) trips a false -Wrestrict in GCC 12
    auto numbered = [&](const char* stem, int from, int to) {
        // Both ends are included, so head with 1 and 20 gives head1 to head20.
        for (int i = from; i <= to; ++i) {
            std::string name = stem;
            name += std::to_string(i);
            names.push_back(name);
        }
    };
    numbered("head", 1, 20);
    numbered("rank", 1, 7);
    // The two digit sets differ only in their prefix: two underscores here, one in the next call.
    numbered("__", 0, 9);
    numbered("_", 0, 9);
    return names;
}

TEST(SpriteBook, HoldsEveryNameTheGameDraws) {
    // The auto copies the object out of the temporary document; a reference would dangle once this
    // statement ends. EXPECT in the loop reports all missing names in one run.
    auto book = ReadJson(ASSETS / "sprites" / "book.json").at("sprites");
    for (const auto& name : RequiredSprites()) EXPECT_TRUE(book.contains(name)) << name;
}

TEST(SpriteBook, EveryEntryIsAnRgbaPngOfItsRecordedSize) {
    auto book = ReadJson(ASSETS / "sprites" / "book.json").at("sprites");
    ASSERT_FALSE(book.empty());
    for (const auto& [name, e] : book.items()) {
        SCOPED_TRACE(name);
        // 33 bytes hold the 8-byte signature and the whole IHDR chunk: 4 for length, 4 for type,
        // 13 of data and 4 of checksum. Width therefore starts at byte 16, height at 20, and bit
        // depth and colour type are bytes 24 and 25.
        auto bytes = ReadBytes(ASSETS / "sprites" / e.at("file").get<std::string>(), 33);
        // This has to be an ASSERT, since the fixed offsets below would run past the end of a
        // shorter vector.
        ASSERT_EQ(bytes.size(), 33u);
        const unsigned char signature[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
        EXPECT_TRUE(std::equal(std::begin(signature), std::end(signature), bytes.begin()));
        EXPECT_EQ(std::string(bytes.begin() + 12, bytes.begin() + 16), "IHDR");
        int w = e.at("w"), h = e.at("h");
        EXPECT_EQ(Be32(bytes, 16), uint32_t(w));
        EXPECT_EQ(Be32(bytes, 20), uint32_t(h));
        EXPECT_EQ(bytes[24], 8);  // bit depth
        EXPECT_EQ(bytes[25], 6);  // colour type: RGBA
        // The slice is optional. Its first and third values are measured against the width, the
        // second and fourth against the height; the two of a pair may meet but not overlap.
        if (e.contains("slice")) {
            auto s = e.at("slice").get<std::vector<int>>();
            ASSERT_EQ(s.size(), 4u);
            EXPECT_LE(s[0] + s[2], w);
            EXPECT_LE(s[1] + s[3], h);
        }
    }
}

TEST(SpriteBook, SizesMatchTheTableGeometry) {
    auto book = ReadJson(ASSETS / "sprites" / "book.json").at("sprites");
    // nine files and ten ranks 112 px apart, first point 62 px in from the top-left corner
    struct Case {
        const char* name;
        int w, h;
    };
    // Nine files have eight gaps and ten ranks have nine, so the board is 124 + 896 = 1020 wide
    // and 124 + 1008 = 1132 high.
    for (const auto& c : {Case{"board", 62 * 2 + 112 * 8, 62 * 2 + 112 * 9}, Case{"blank", 76, 76},
                          Case{"chess_bg_red", 76, 76}, Case{"chess_bg_black", 76, 76},
                          Case{"bg_home", 1080, 1920}, Case{"bg_table", 1080, 1920}}) {
        EXPECT_EQ(book.at(c.name).at("w"), c.w) << c.name;
        EXPECT_EQ(book.at(c.name).at("h"), c.h) << c.name;
    }
    // Only the presence of a slice matters here; its values are checked with the other entries
    // above.
    for (const char* sliced : {"mask", "white", "panel", "button_red", "button_green",
                               "button_yellow", "bar_bg", "bar_fill", "toast_bg", "toplist_bg2"})
        EXPECT_TRUE(book.at(sliced).contains("slice")) << sliced;
}

TEST(SoundClips, EveryClipIsA22050HzMono16BitWavOfItsRecordedLength) {
    auto clips = ReadJson(ASSETS / "sounds" / "sounds.json").at("sounds");
    for (const char* name :
         {"button",  "dou",     "put",     "chi",     "chi2",    "error",   "select", "win",
          "lose",    "time",    "start",   "danger",  "kaiju",   "jian",    "di",     "bgm",
          "effect0", "effect1", "effect2", "effect3", "effect4", "effect5", "effect6"})
        EXPECT_TRUE(clips.contains(name)) << name;
    // Goes through all the clips in the index, so one that is not in the list above must still
    // have the right format.
    for (const auto& [name, e] : clips.items()) {
        SCOPED_TRACE(name);
        auto path = ASSETS / "sounds" / e.at("file").get<std::string>();
        // The samples are not needed, because the data chunk states its own size. That chunk's
        // header must lie within these 4096 bytes, or data stays 0 and the test fails.
        auto bytes = ReadBytes(path, 4096);
        ASSERT_GE(bytes.size(), 44u);
        EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + 4), "RIFF");
        EXPECT_EQ(std::string(bytes.begin() + 8, bytes.begin() + 12), "WAVE");
        bool fmt = false;
        uint32_t data = 0;
        // The first chunk follows the 12 bytes of RIFF, file size and WAVE. The condition keeps
        // the 8-byte chunk header inside the buffer.
        for (size_t at = 12; at + 8 <= bytes.size();) {
            std::string id(bytes.begin() + at, bytes.begin() + at + 4);
            uint32_t size = Le32(bytes, at + 4);
            if (id == "fmt ") {
                fmt = true;
                // The chunk's body starts 8 bytes after its id: format, channels, sample rate, and
                // the bits per sample 14 bytes into it.
                EXPECT_EQ(Le16(bytes, at + 8), 1);   // PCM
                EXPECT_EQ(Le16(bytes, at + 10), 1);  // mono
                EXPECT_EQ(Le32(bytes, at + 12), 22050u);
                EXPECT_EQ(Le16(bytes, at + 22), 16);
            } else if (id == "data") {
                data = size;
                break;
            }
            // Chunks are padded to an even length and the pad byte is not counted in size: a size
            // of 5 moves on by 8 + 5 + 1 = 14.
            at += 8 + size + (size & 1);
        }
        EXPECT_TRUE(fmt);
        ASSERT_GT(data, 0u);
        // A mono 16-bit sample takes two bytes, so 44100 bytes are 22050 samples, or 1 second. The
        // recorded duration may be off by 2 ms.
        EXPECT_NEAR(data / 2.0 / 22050.0, e.at("duration").get<double>(), 0.002);
    }
    double bgm = clips.at("bgm").at("duration");
    EXPECT_GE(bgm, 20.0);
    EXPECT_LE(bgm, 40.0);
}
}  // namespace
