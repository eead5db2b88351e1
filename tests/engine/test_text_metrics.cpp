#include <gtest/gtest.h>

#include "engine/text_metrics.h"

namespace xqtest {
using namespace xq;
namespace {

TEST(TextMetrics, WidthInWorldUnitsGrowsWithTextAndSize) {
    TextMetrics m;
    float one = m.width("将", 100);
    EXPECT_GT(one, 0.8f);  // a CJK glyph is about as wide as the font is high: ~1 unit at 100 px
    EXPECT_LT(one, 1.2f);
    EXPECT_NEAR(m.width("将军", 100), 2 * one, 0.05f);
    EXPECT_NEAR(m.width("将", 50), one / 2, 0.05f);
    EXPECT_EQ(m.width("", 100), 0.0f);
}

TEST(TextMetrics, MissingFontNamesThePackage) {
    TextMetrics m("/nonexistent/font.ttc");
    try {
        m.width("x", 20);
        FAIL();
    } catch (const FontError& e) {
        EXPECT_NE(std::string(e.what()).find("fonts-noto-cjk"), std::string::npos);
    }
}

}  // namespace
}  // namespace xqtest
