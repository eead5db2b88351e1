// Lays HTML out with litehtml and draws it as engine nodes: every run of text becomes a node
// with a text, every background and border a sliced rectangle sprite. Lengths are design pixels
// (100 to a world unit); the page's top left corner is the canvas node's origin and y grows
// downwards in the page, upwards in the world. Images are not loaded (their boxes stay empty).
#pragma once

#include <litehtml.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/node.h"

namespace xq {

class TextMetrics;

class HtmlContainer : public litehtml::document_container {
public:
    // metrics may be null (or fail): widths are then estimated from the code points.
    // rectSprite: a sliced sprite that tints to a plain rectangle.
    HtmlContainer(TextMetrics* metrics, std::string rectSprite, int defaultFontSize = 40);
    // The document goes first: it hands its fonts back on the way out.
    ~HtmlContainer() { doc_.reset(); }

    // A link tapped through the document: the address as written in the page.
    std::function<void(const std::string& href)> onAnchor;

    // Parses and lays html out at width px; replaces any earlier page. Returns the height.
    int layout(const std::string& html, int width);
    int height() const;
    // Draws the page as children of canvas (made with the canvas's layer and sort order).
    void draw(Node* canvas);
    // Title of the page ("" when it has none).
    const std::string& title() const { return title_; }

    // Boxes of the links in page px, each with its address, in document order.
    struct LinkBox {
        std::string href;
        litehtml::position box;
    };
    std::vector<LinkBox> links() const;

    // --- litehtml::document_container
    litehtml::uint_ptr create_font(const char* faceName, int size, int weight,
                                   litehtml::font_style italic, unsigned int decoration,
                                   litehtml::font_metrics* fm) override;
    void delete_font(litehtml::uint_ptr hFont) override;
    int text_width(const char* text, litehtml::uint_ptr hFont) override;
    void draw_text(litehtml::uint_ptr hdc, const char* text, litehtml::uint_ptr hFont,
                   litehtml::web_color color, const litehtml::position& pos) override;
    int pt_to_px(int pt) const override;
    int get_default_font_size() const override { return defaultFontSize_; }
    const char* get_default_font_name() const override { return "sans-serif"; }
    void draw_list_marker(litehtml::uint_ptr hdc, const litehtml::list_marker& marker) override;
    void load_image(const char*, const char*, bool) override {}
    void get_image_size(const char*, const char*, litehtml::size& sz) override {
        sz.width = sz.height = 0;
    }
    void draw_background(litehtml::uint_ptr hdc, const litehtml::background_paint& bg) override;
    void draw_borders(litehtml::uint_ptr hdc, const litehtml::borders& borders,
                      const litehtml::position& draw_pos, bool root) override;
    void set_caption(const char* caption) override { title_ = caption ? caption : ""; }
    void set_base_url(const char*) override {}
    void link(const std::shared_ptr<litehtml::document>&, const litehtml::element::ptr&) override {}
    void on_anchor_click(const char* url, const litehtml::element::ptr& el) override;
    void set_cursor(const char*) override {}
    void transform_text(litehtml::tstring& text, litehtml::text_transform tt) override;
    void import_css(litehtml::tstring&, const litehtml::tstring&, litehtml::tstring&) override {}
    void set_clip(const litehtml::position&, const litehtml::border_radiuses&, bool,
                  bool) override {}
    void del_clip() override {}
    void get_client_rect(litehtml::position& client) const override;
    // Words for line breaking: each CJK character is one, a closing mark (，。、”）…) joins
    // the character before it and an opening one (“（《…) the one after, so that no line starts
    // with a comma or a full stop; runs of other letters break at spaces only.
    void split_text(const char* text, const std::function<void(const char*)>& on_word,
                    const std::function<void(const char*)>& on_space) override;
    std::shared_ptr<litehtml::element> create_element(
        const char*, const litehtml::string_map&,
        const std::shared_ptr<litehtml::document>&) override {
        return nullptr;
    }
    void get_media_features(litehtml::media_features& media) const override;
    void get_language(litehtml::tstring& language, litehtml::tstring& culture) const override;

private:
    struct Font {
        int size;
        bool underline;
    };
    void rect(const litehtml::position& box, litehtml::web_color colour);

    TextMetrics* metrics_;
    std::string rectSprite_;
    int defaultFontSize_;
    int width_ = 1080;
    litehtml::context context_;
    litehtml::document::ptr doc_;
    std::map<litehtml::uint_ptr, Font> fonts_;
    litehtml::uint_ptr nextFont_ = 1;
    Node* canvas_ = nullptr;
    std::string title_;
};

}  // namespace xq
