/*
 * Turns a page into engine nodes through callbacks from litehtml. layout() parses and measures:
 * litehtml asks for fonts, word breaks and text widths, and the resulting document stays in doc_.
 * draw() then replays that document onto a canvas node, where text, backgrounds, borders and list
 * markers all end in draw_text() or rect(). Both phases look fonts up by id in fonts_, so the
 * sizes measured are the sizes drawn. layout() must come before draw() and links(), which do
 * nothing without a document.
 */
#include "engine/html_container.h"

#include <algorithm>
#include <cmath>

#include "engine/fonts.h"
#include "engine/text_metrics.h"

namespace xq {

namespace {

// The browser defaults a page relies on: which elements are blocks, the heading sizes, the
// margins of paragraphs and lists, hidden head elements, the link look.
const char* MASTER_CSS = R"(
html, address, blockquote, body, dd, div, dl, dt, fieldset, form, frame, frameset, h1, h2, h3,
h4, h5, h6, noframes, ol, p, ul, center, dir, hr, menu, pre, header, footer, section, article,
nav, aside, main { display: block; }
head, style, script, title, meta, link, base, noscript, template { display: none; }
li { display: list-item; }
table { display: table; border-collapse: separate; border-spacing: 2px; }
tr { display: table-row; }
thead { display: table-header-group; }
tbody { display: table-row-group; }
td, th { display: table-cell; padding: 4px; }
th { font-weight: bold; }
body { margin: 24px; color: #222222; line-height: 1.5; }
h1 { font-size: 1.6em; font-weight: bold; margin: 0.67em 0; }
h2 { font-size: 1.35em; font-weight: bold; margin: 0.75em 0; }
h3 { font-size: 1.17em; font-weight: bold; margin: 0.83em 0; }
h4, h5, h6 { font-weight: bold; margin: 1em 0; }
p, blockquote, dl, pre { margin: 0.8em 0; }
ul, ol { margin: 0.8em 0; padding-left: 1.6em; }
ul { list-style-type: disc; }
ol { list-style-type: decimal; }
ul ul { list-style-type: circle; }
blockquote { margin-left: 1.5em; }
b, strong { font-weight: bold; }
i, em, cite { font-style: italic; }
u { text-decoration: underline; }
pre { white-space: pre; }
br { display: block; }
hr { border: 1px inset; margin: 0.5em 0; }
center { text-align: center; }
a { color: #1a5fb4; text-decoration: underline; }
)";

Colour colourOf(litehtml::web_color c) {
    return {c.red / 255.0f, c.green / 255.0f, c.blue / 255.0f, c.alpha / 255.0f};
}

// Code points of s, counting CJK ones twice: a width in half-ems when no font is at hand.
int halfEms(const std::string& s) {
    // The lead byte alone tells the length, and sequences of three or four bytes count as wide.
    // "ab中" gives 1 + 1 + 2 = 4 half-ems, which text_width() turns into 80 px at size 40.
    int n = 0;
    for (size_t i = 0; i < s.size();) {
        unsigned char c = static_cast<unsigned char>(s[i]);
        int len = c < 0x80 ? 1 : c < 0xe0 ? 2 : c < 0xf0 ? 3 : 4;
        n += len >= 3 ? 2 : 1;
        i += len;
    }
    return n;
}

// The code point at s[i], and its length in bytes.
char32_t codePoint(const std::string& s, size_t i, int& len) {
    unsigned char c = static_cast<unsigned char>(s[i]);
    len = c < 0x80 ? 1 : c < 0xe0 ? 2 : c < 0xf0 ? 3 : 4;
    // A sequence cut off by the end of the string is taken as a single byte, so the loop below
    // never reads past the end and the caller still advances.
    if (i + len > s.size()) len = 1;
    if (len == 1) return c;
    // The mask keeps the payload bits of the lead byte, and each further byte adds six. For 中 (E4
    // B8 AD) that is 4, then 0x38, then 0x2d, giving 0x4e2d.
    char32_t cp = c & (0xff >> (len + 1));
    for (int k = 1; k < len; ++k) cp = cp << 6 | (static_cast<unsigned char>(s[i + k]) & 0x3f);
    return cp;
}

// Marks that may not start a line (they close what stands before them).
bool closingMark(char32_t c) {
    static const std::u32string marks = U"，。、；：？！”’）》」』】〉〕…—～％·．,.;:?!)]}%";
    return marks.find(c) != std::u32string::npos;
}

// Marks that may not end a line (they open what follows).
bool openingMark(char32_t c) {
    static const std::u32string marks = U"“‘（《「『【〈〔([{";
    return marks.find(c) != std::u32string::npos;
}

// Characters a line may break before or after: CJK ideographs, kana, full-width forms.
bool wide(char32_t c) {
    // The ellipsis, the long dash and the curly quotes lie outside the CJK blocks but are set
    // among Chinese text, so they are listed one by one.
    return (c >= 0x2e80 && c <= 0x9fff) || (c >= 0xf900 && c <= 0xfaff) ||
           (c >= 0xfe30 && c <= 0xfe4f) || (c >= 0xff00 && c <= 0xffef) || c == 0x2026 ||
           c == 0x2014 || (c >= 0x2018 && c <= 0x201d);
}

// Line boxes of the Noto CJK faces, in ems.
constexpr float LINE_EMS = 1.448f, ASCENT_EMS = 1.16f;

}  // namespace

HtmlContainer::HtmlContainer(TextMetrics* metrics, std::string rectSprite, int defaultFontSize)
    : metrics_(metrics), rectSprite_(std::move(rectSprite)), defaultFontSize_(defaultFontSize) {
    // The stylesheet goes into the context once and serves every later layout().
    context_.load_master_stylesheet(MASTER_CSS);
}

int HtmlContainer::layout(const std::string& html, int width) {
    // Set before the document is made, because get_client_rect() and get_media_features() report
    // this width to litehtml.
    width_ = std::max(1, width);
    title_.clear();
    // The old document goes while fonts_ still holds its entries, as it gives them back through
    // delete_font(). The table must be empty before the new document is created, since creation
    // fills it again. nextFont_ keeps counting, so an id is never reused for another page.
    doc_.reset();
    fonts_.clear();
    doc_ = litehtml::document::createFromUTF8(html.c_str(), this, &context_);
    if (!doc_) return 0;
    doc_->render(width_);
    return doc_->height();
}

int HtmlContainer::height() const {
    return doc_ ? doc_->height() : 0;
}

void HtmlContainer::draw(Node* canvas) {
    if (!doc_ || !canvas) return;
    // canvas_ is set only for the length of this call; draw_text() and rect() add nothing without
    // it. Existing children are left alone, so drawing twice on one canvas adds a second set of
    // nodes.
    canvas_ = canvas;
    litehtml::position clip(0, 0, width_, doc_->height());
    doc_->draw(0, 0, 0, &clip);
    canvas_ = nullptr;
}

// A link that wraps over two lines yields two entries with the same address, one for each line's
// box.
std::vector<HtmlContainer::LinkBox> HtmlContainer::links() const {
    std::vector<LinkBox> out;
    if (!doc_) return out;
    for (const auto& el : doc_->root()->select_all("a")) {
        const char* href = el->get_attr("href");
        // Anchors without an address only mark a place in the page and are no links.
        if (!href || !*href) continue;
        litehtml::position::vector boxes;
        el->get_inline_boxes(boxes);
        if (boxes.empty()) boxes.push_back(el->get_placement());
        // Inline boxes are relative to the anchor's parent; move them into the page.
        litehtml::position at;
        if (auto parent = el->parent()) at = parent->get_placement();
        for (litehtml::position b : boxes) {
            if (b.width <= 0 || b.height <= 0) continue;
            b.x += at.x;
            b.y += at.y;
            out.push_back({href, b});
        }
    }
    return out;
}

// Only the size and the underline are kept; face name, weight and slant have no effect on
// measuring or drawing.
litehtml::uint_ptr HtmlContainer::create_font(const char*, int size, int, litehtml::font_style,
                                              unsigned int decoration, litehtml::font_metrics* fm) {
    size = std::max(1, size);
    litehtml::uint_ptr id = nextFont_++;
    fonts_[id] = {size, (decoration & litehtml::font_decoration_underline) != 0};
    if (fm) {
        fm->height = static_cast<int>(std::lround(size * LINE_EMS));
        fm->ascent = static_cast<int>(std::lround(size * ASCENT_EMS));
        // Taken as the remainder, so that ascent and descent add up to the height despite
        // rounding. Size 40 gives height 58, ascent 46 and descent 12.
        fm->descent = fm->height - fm->ascent;
        fm->x_height = size / 2;
        fm->draw_spaces = false;
    }
    return id;
}

void HtmlContainer::delete_font(litehtml::uint_ptr hFont) {
    fonts_.erase(hFont);
}

// An unknown font id falls back to the default size, as it does in draw_text(), so both agree.
int HtmlContainer::text_width(const char* text, litehtml::uint_ptr hFont) {
    auto it = fonts_.find(hFont);
    int size = it == fonts_.end() ? defaultFontSize_ : it->second.size;
    std::string s = text ? text : "";
    if (metrics_) {
        try {
            // The measured width is in world units. Rounding up keeps the box at least as wide as
            // the text: 123.4 px becomes 124.
            return static_cast<int>(
                std::ceil(metrics_->width(s, static_cast<float>(size)) * kPixelsPerUnit));
        } catch (const FontError&) {
            metrics_ = nullptr;  // no font installed: estimate from now on
        }
    }
    return halfEms(s) * size / 2;
}

// Collects characters in word and hands it over at each permitted break, in text order. "你好，world"
// comes out as 你, 好， and world; "说“你”" as 说 and “你”.
void HtmlContainer::split_text(const char* text, const std::function<void(const char*)>& on_word,
                               const std::function<void(const char*)>& on_space) {
    const std::string s = text ? text : "";
    std::string word;
    bool lastWide = false, lastOpens = false;
    auto flush = [&] {
        if (!word.empty()) on_word(word.c_str());
        word.clear();
    };
    for (size_t i = 0; i < s.size();) {
        int len = 1;
        char32_t c = codePoint(s, i, len);
        std::string bytes = s.substr(i, len);
        i += len;
        if (c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f') {
            flush();
            // Each whitespace character is passed on separately, leaving it to litehtml to
            // collapse or keep them.
            on_space(bytes.c_str());
            lastWide = lastOpens = false;
            continue;
        }
        // A break falls before a wide character, and between wide and narrow ones, but never
        // before a closing mark nor after an opening one.
        const bool isWide = wide(c);
        // lastWide gives the break between a wide character and a narrow one after it; isWide
        // covers the opposite order and two wide ones in a row.
        if (!word.empty() && !closingMark(c) && !lastOpens && (isWide || lastWide)) flush();
        word += bytes;
        lastWide = isWide;
        lastOpens = openingMark(c);
    }
    // The last word has no character after it to trigger a break, so it is handed over here.
    flush();
}

void HtmlContainer::draw_text(litehtml::uint_ptr, const char* text, litehtml::uint_ptr hFont,
                              litehtml::web_color color, const litehtml::position& pos) {
    if (!canvas_ || !text) return;
    std::string value = text;
    // A run of nothing but whitespace shows nothing and gets no node.
    if (value.find_first_not_of(" \t\r\n") == std::string::npos) return;
    auto it = fonts_.find(hFont);
    int size = it == fonts_.end() ? defaultFontSize_ : it->second.size;
    Node* n = canvas_->addChild("text");
    n->setLayer(canvas_->layer());
    n->setSortOrder(canvas_->sortOrder());
    Text t;
    t.value = value;
    t.size = static_cast<float>(size);
    t.align = TextAlign::Left;
    t.colour = colourOf(color);
    // The text is drawn in its own colour; the node's colour would tint it again.
    n->setText(t);
    // The renderer centres a line on the node; litehtml gives the line box's top.
    float lineHeight = size * LINE_EMS;
    // Only y needs the shift to the middle, since the text is left-aligned at x. At size 40 and
    // pos.y 100 the line is 57.92 px high, its centre lies at 128.96 px, and the node goes to y
    // -1.2896.
    n->setPosition({pos.x / kPixelsPerUnit, -(pos.y + lineHeight / 2) / kPixelsPerUnit, 0});
    if (it != fonts_.end() && it->second.underline) {
        int thickness = std::max(1, size / 16);
        // The line sits one thickness below the baseline: at size 40 it is 2 px thick and starts
        // 46 + 2 px under the top of the line box.
        litehtml::position line(pos.x, pos.y + static_cast<int>(size * ASCENT_EMS) + thickness,
                                text_width(text, hFont), thickness);
        rect(line, color);
    }
}

int HtmlContainer::pt_to_px(int pt) const {
    // 96 px to the inch, 72 pt to the inch.
    return pt * 96 / 72;
}

void HtmlContainer::draw_list_marker(litehtml::uint_ptr hdc, const litehtml::list_marker& m) {
    if (m.marker_type == litehtml::list_style_type_none) return;
    if (m.marker_type == litehtml::list_style_type_decimal) {
        std::string number = std::to_string(m.index) + ".";
        int w = text_width(number.c_str(), m.font);
        auto it = fonts_.find(m.font);
        int size = it == fonts_.end() ? defaultFontSize_ : it->second.size;
        // The number ends at the right edge of the marker box, so longer numbers grow to the left
        // and the full stops line up. The top is set half a line above the middle of the box,
        // because draw_text() adds that half line back.
        litehtml::position at(m.pos.x + m.pos.width - w,
                              m.pos.y + m.pos.height / 2 - static_cast<int>(size * LINE_EMS / 2), w,
                              m.pos.height);
        draw_text(hdc, number.c_str(), m.font, m.color, at);
        return;
    }
    // Every other marker type becomes a filled rectangle, so disc and circle look alike.
    rect(m.pos, m.color);
}

void HtmlContainer::draw_background(litehtml::uint_ptr, const litehtml::background_paint& bg) {
    if (bg.color.alpha == 0) return;
    rect(bg.border_box, bg.color);
}

// Each visible side is a solid strip inside the box, whatever its line style. In a box 50 px high
// at y 0, a bottom border of 2 px starts at y 48. The strips run the full length of their sides
// and so overlap at the corners.
void HtmlContainer::draw_borders(litehtml::uint_ptr, const litehtml::borders& b,
                                 const litehtml::position& p, bool) {
    auto side = [&](const litehtml::border& s, litehtml::position box) {
        if (s.width <= 0 || s.style == litehtml::border_style_none ||
            s.style == litehtml::border_style_hidden)
            return;
        rect(box, s.color);
    };
    side(b.top, {p.x, p.y, p.width, b.top.width});
    side(b.bottom, {p.x, p.y + p.height - b.bottom.width, p.width, b.bottom.width});
    side(b.left, {p.x, p.y, b.left.width, p.height});
    side(b.right, {p.x + p.width - b.right.width, p.y, b.right.width, p.height});
}

void HtmlContainer::rect(const litehtml::position& box, litehtml::web_color colour) {
    // Empty or fully transparent boxes would show nothing, so they add no node; callers can pass
    // them without checking.
    if (!canvas_ || box.width <= 0 || box.height <= 0 || colour.alpha == 0) return;
    Node* n = canvas_->addChild("rect");
    n->setLayer(canvas_->layer());
    n->setSortOrder(canvas_->sortOrder());
    Sprite slice;
    slice.name = rectSprite_;
    slice.mode = SpriteMode::Sliced;
    n->setSprite(slice);
    n->setSize({static_cast<float>(box.width), static_cast<float>(box.height)});
    n->setColour(colourOf(colour));
    // The node is placed by its centre, in world units, while its size stays in pixels. A box of
    // 100 by 40 at (20, 10) has its centre at (70, 30) and lands at (0.7, -0.3).
    n->setPosition({(box.x + box.width / 2.0f) / kPixelsPerUnit,
                    -(box.y + box.height / 2.0f) / kPixelsPerUnit, 0});
}

void HtmlContainer::on_anchor_click(const char* url, const litehtml::element::ptr&) {
    if (url && onAnchor) onAnchor(url);
}

// Works byte by byte and is meant for ASCII letters: in the C locale the bytes of Chinese
// characters pass unchanged. Other transforms leave the text as it is.
void HtmlContainer::transform_text(litehtml::tstring& text, litehtml::text_transform tt) {
    if (tt == litehtml::text_transform_uppercase)
        for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    else if (tt == litehtml::text_transform_lowercase)
        for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
}

void HtmlContainer::get_client_rect(litehtml::position& client) const {
    // The height is a fixed value that get_media_features() repeats; change both together, so that
    // media queries and layout see the same screen.
    client = litehtml::position(0, 0, width_, 1920);
}

void HtmlContainer::get_media_features(litehtml::media_features& media) const {
    media.type = litehtml::media_type_screen;
    media.width = media.device_width = width_;
    media.height = media.device_height = 1920;
    media.color = 8;
    // Matches the 96 px to the inch in pt_to_px().
    media.resolution = 96;
}

void HtmlContainer::get_language(litehtml::tstring& language, litehtml::tstring& culture) const {
    language = "zh";
    culture = "CN";
}

}  // namespace xq
