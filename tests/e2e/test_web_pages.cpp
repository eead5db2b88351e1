// The game server's web pages, fetched by the game's web view from the real server binary and
// drawn offscreen: the privacy policy and the user agreement link to each other and close the
// view with their closing link.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include "engine/scroll_area.h"
#include "engine/sdl_renderer.h"
#include "engine/web_view.h"
#include "shell/panel_web.h"
#include "tests/server/server_process.h"
#include "tests/shell/demo_panels.h"

namespace xqtest {
namespace {

namespace fs = std::filesystem;

// Checks the server's pages twice: over plain HTTP for status, type and markup, then inside a
// PanelWeb that loads, scrolls and follows links. In the view, each navigation must be followed by
// settle before the page is read, since loading goes on over several frames. textsBelow joins the
// texts under a node, parents before children, so a phrase is found wherever it sits in the page's
// tree.
std::string textsBelow(const Node* n) {
    std::string out;
    for (size_t i = 0; i < n->childCount(); ++i) {
        const Node* c = n->child(i);
        // A destroyed child can still be listed under its parent, and its text must not count.
        if (c->destroyed()) continue;
        if (c->text()) out += c->text()->value;
        out += textsBelow(c);
    }
    return out;
}

TEST(WebPages, ServedAsHtmlWithTheirClosingLink) {
    TempDir dir;
    ServerProcess server(dir.file("db.sqlite3"));
    httplib::Client cli = server.client();
    struct Case {
        std::string path, title;
    };
    for (const Case& c : {Case{"/agreement.html", "用户协议"}, Case{"/privacy.html", "隐私政策"}}) {
        auto res = cli.Get(c.path + "?pkname=com.example.game&uniwebview=true");
        // An empty result means no response at all, so it is tested before the status is read.
        ASSERT_TRUE(res) << c.path;
        EXPECT_EQ(res->status, 200) << c.path;
        EXPECT_EQ(res->get_header_value("Content-Type"), "text/html; charset=utf-8");
        EXPECT_NE(res->body.find("<h1>" + c.title + "</h1>"), std::string::npos);
        EXPECT_NE(res->body.find("href=\"xiangqi://action?button=close\""), std::string::npos);
        // The path exists but does not take POST, hence 405, whereas an unknown path gives 404.
        auto posted = cli.Post(c.path, "", "text/plain");
        ASSERT_TRUE(posted);
        EXPECT_EQ(posted->status, 405) << c.path;
    }
    auto missing = cli.Get("/terms.html");
    ASSERT_TRUE(missing);
    EXPECT_EQ(missing->status, 404);
}

class WebPagesInTheView : public ::testing::Test {
protected:
    // The renderer is built from the driver's engine, so it can be set only here, after d_ exists.
    WebPagesInTheView() : server_(dir_.file("db.sqlite3")), d_(demoOptions()) {
        auto r = std::make_unique<SdlRenderer>(d_.engine());
        d_.engine().setRenderer(std::move(r));
    }
    std::string url(const std::string& path) const {
        return "http://127.0.0.1:" + std::to_string(server_.port()) + path;
    }
    void settle(PanelWeb* p) {
        auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        // One frame lets a navigation just asked for begin; otherwise the state of the previous
        // page could end the wait at once.
        d_.frames(1);
        // A failed load also ends the loop, as does the limit of 10 seconds, so callers check the
        // result themselves.
        while (p->web()->state() == WebView::State::Loading &&
               std::chrono::steady_clock::now() < until) {
            d_.frames(1);
            std::this_thread::yield();
        }
    }
    // Scrolls the link into view and taps it.
    void tapLink(PanelWeb* p, const std::string& href) {
        for (auto& [ref, h] : p->web()->links()) {
            // A link whose node is gone is skipped, and the first live match is used.
            if (h != href || !ref) continue;
            NodeRef target = ref;
            ScrollArea* scroll = p->web()->scrollArea();
            Node* viewport = d_.find("PanelWeb/viewport");
            // y grows upwards: a viewport at 500 and a link at 200 give 300, which is added to the
            // current offset.
            float below = viewport->worldPosition().y - target->worldPosition().y;
            scroll->setOffset(scroll->offset() + below);
            d_.frames(1);
            // Read again after the frame, because the scroll has moved the link.
            Vec3 at = target->worldPosition();
            d_.tapAt({at.x, at.y});
            return;
        }
        ADD_FAILURE() << "no link to " << href;
    }

    TempDir dir_;
    ServerProcess server_;
    Driver d_;
};

TEST_F(WebPagesInTheView, PrivacyPageReadsLinksAndCloses) {
    std::vector<std::string> payloads;
    PanelWeb* p = OpenWebView(AppContext::of(d_.engine()),
                              url("/privacy.html?pkname=com.example.game&uniwebview=true"));
    ASSERT_TRUE(p);
    // Set before any link is tapped, so that it hears every message up to the closing.
    p->SetAgent([&](PANEL_AGENT, const Payload& v) { payloads.push_back(payloadText(v)); });
    settle(p);
    ASSERT_EQ(p->web()->state(), WebView::State::Shown) << p->web()->failure();
    EXPECT_EQ(p->web()->title(), "隐私政策");
    std::string shown = textsBelow(p->web()->page());
    EXPECT_NE(shown.find("隐私政策"), std::string::npos);
    EXPECT_NE(shown.find("我们收集的信息"), std::string::npos);
    // The page must be longer than the view, or tapLink would have nothing to scroll.
    EXPECT_GT(p->web()->scrollArea()->range(), 0);
    fs::path shots = fs::path(XQ_BUILD_DIR) / "screenshots";
    fs::create_directories(shots);
    EXPECT_TRUE(d_.screenshot(shots / "web_privacy.png"));

    tapLink(p, "agreement.html");
    settle(p);
    // The relative link resolves against the current page and drops its query.
    EXPECT_EQ(p->web()->url(), url("/agreement.html"));
    EXPECT_EQ(p->web()->title(), "用户协议");
    EXPECT_TRUE(d_.screenshot(shots / "web_agreement.png"));
    // Back returns to the previous page and leaves the panel open.
    d_.back();
    settle(p);
    EXPECT_EQ(p->web()->title(), "隐私政策");

    tapLink(p, "xiangqi://action?button=close");
    d_.frames(1);
    EXPECT_EQ(d_.find("PanelWeb"), nullptr);
    // Exactly one message: moving between the pages sent none.
    EXPECT_EQ(payloads, std::vector<std::string>{"action"});
}

}  // namespace
}  // namespace xqtest
