// Pages laid out by the web view's container: a line never starts with a closing mark (，。、”）)
// nor ends with an opening one (“（《), whatever the width the text wraps at.
#include <gtest/gtest.h>

#include <map>

#include "engine/html_container.h"

namespace xqtest {
using namespace xq;
namespace {

// The pieces join with no space or line break between them, so the only blanks in the paragraph
// are those of its English sentence and the wrap has to break between Chinese characters and
// marks.
const char* PAGE = R"(<html><body><p>本协议是您与我们之间的约定。“用户”指使用本游戏的个人，)"
                   R"(包括未成年人（须经监护人同意）。我们会收集设备标识、游戏记录等信息；)"
                   R"(详见《隐私政策》第3条：您可以随时注销账号！Contact us at help, please.</p>)"
                   R"(</body></html>)";

// The first and last text of each line of the page drawn at width px.
std::vector<std::pair<std::string, std::string>> lineEnds(int width) {
    HtmlContainer page(nullptr, "white", 40);
    page.layout(PAGE, width);
    // Page and canvas are new for each call, so no text of an earlier width is counted among the
    // lines.
    Node canvas("canvas");
    page.draw(&canvas);
    // y grows upwards, so the negated key lists the top line first. Texts share a line only when
    // their y is exactly equal.
    std::map<float, std::vector<Node*>> lines;  // by y, then left to right
    for (size_t i = 0; i < canvas.childCount(); ++i)
        if (Node* n = canvas.child(i); n->text()) lines[-n->position().y].push_back(n);
    std::vector<std::pair<std::string, std::string>> out;
    for (auto& [y, nodes] : lines) {
        // front() and back() are the line's ends only once its texts are in order of x.
        std::sort(nodes.begin(), nodes.end(),
                  [](Node* a, Node* b) { return a->position().x < b->position().x; });
        out.push_back({nodes.front()->text()->value, nodes.back()->text()->value});
    }
    return out;
}

bool startsWithAny(const std::string& s, std::initializer_list<const char*> marks) {
    for (const char* m : marks)
        if (s.rfind(m, 0) == 0) return true;
    return false;
}

bool endsWithAny(const std::string& s, std::initializer_list<const char*> marks) {
    // The size is compared first because the subtraction is unsigned: a one-byte text against a
    // three-byte mark would wrap round to a huge position.
    for (std::string m : marks)
        if (s.size() >= m.size() && s.compare(s.size() - m.size(), m.size(), m) == 0) return true;
    return false;
}

TEST(HtmlContainer, NoLineStartsWithAClosingMarkNorEndsWithAnOpeningOne) {
    // Counts the widths that gave more than one line. The loop tries 57 widths, 160 to 888, and
    // over 40 must wrap, or the checks below could pass with nothing to look at.
    int wrapped = 0;
    for (int width = 160; width <= 900; width += 13) {
        SCOPED_TRACE(width);
        auto lines = lineEnds(width);
        wrapped += lines.size() > 1;
        // Starts at the second line, since the first one's start is no wrap; the loop after it
        // leaves out the last line's end for the same reason.
        for (size_t i = 1; i < lines.size(); ++i)
            EXPECT_FALSE(startsWithAny(
                lines[i].first, {"，", "。", "、", "；", "：", "！", "”", "）", "》", ",", "."}))
                << "line " << i << " starts with " << lines[i].first;
        for (size_t i = 0; i + 1 < lines.size(); ++i)
            EXPECT_FALSE(endsWithAny(lines[i].second, {"“", "（", "《"}))
                << "line " << i << " ends with " << lines[i].second;
    }
    EXPECT_GT(wrapped, 40) << "the widths wrap the text";
}

TEST(HtmlContainer, LatinWordsStayWholeAndCjkBreaksBetweenCharacters) {
    HtmlContainer page(nullptr, "white", 40);
    page.layout("<p>请联系 help@example.org，谢谢。</p>", 2000);
    Node canvas("canvas");
    page.draw(&canvas);
    std::vector<std::string> words;
    for (size_t i = 0; i < canvas.childCount(); ++i)
        if (Node* n = canvas.child(i); n->text()) words.push_back(n->text()->value);
    // A closing mark is joined to the text before it, as in the last item, which keeps it from
    // being wrapped onto a line of its own. The address stays whole with its comma.
    EXPECT_EQ(words,
              (std::vector<std::string>{"请", "联", "系", "help@example.org，", "谢", "谢。"}));
}

}  // namespace
}  // namespace xqtest
