// The web view against a loopback HTTP peer: pages laid out into nodes, links, history, page
// messages, failures and the done button. Transfers take real time, so frames are stepped
// until the view settles.
#include <gtest/gtest.h>
#include <httplib.h>

#include <chrono>
#include <thread>

#include "engine/scroll_area.h"
#include "engine/web_view.h"
#include "tests/engine/engine_fixture.h"
#include "tests/support/loopback_server.h"

namespace xqtest {
namespace {

// The second link is written with an HTML entity and a percent escape. The page parser turns the
// entity into a plain ampersand, while the %20 stays in the href until the message is parsed.
const char* FIRST = R"(<html><head><title>First</title></head><body>
<h1>Heading One</h1><p>The first paragraph.</p>
<p><a href="second.html">to the second page</a></p>
<p><a href="app://action?button=close&amp;why=done%20reading">close me</a></p>
</body></html>)";
const char* SECOND = R"(<html><body><h2>Second Page</h2><p>Another paragraph.</p></body></html>)";

// Paths not registered here, such as /missing.html, are answered with 404, which the failure test
// relies on.
void routes(httplib::Server& s) {
    s.Get("/docs/first.html",
          [](const httplib::Request&, httplib::Response& r) { r.set_content(FIRST, "text/html"); });
    s.Get("/docs/second.html", [](const httplib::Request&, httplib::Response& r) {
        r.set_content(SECOND, "text/html");
    });
    s.Get("/long.html", [](const httplib::Request&, httplib::Response& r) {
        std::string body = "<html><body>";
        // Sixty paragraphs make the page more than twice as tall as the view, as the scroll test
        // requires.
        for (int i = 0; i < 60; ++i) body += "<p>Line " + std::to_string(i) + "</p>";
        r.set_content(body + "</body></html>", "text/html");
    });
}

// Every text shown below node, in tree order.
void textsBelow(const Node* n, std::vector<std::string>& out) {
    for (size_t i = 0; i < n->childCount(); ++i) {
        const Node* c = n->child(i);
        // A destroyed node can still be listed among the children; skipping it with its subtree
        // keeps the texts of a replaced page out of the result. Inactive nodes are not skipped.
        if (c->destroyed()) continue;
        if (c->text() && !c->text()->value.empty()) out.push_back(c->text()->value);
        textsBelow(c, out);
    }
}

// Puts a space after each text. Callers search for single words, so they do not depend on how the
// layout splits a sentence over nodes.
std::string joined(const Node* n) {
    std::vector<std::string> texts;
    textsBelow(n, texts);
    std::string s;
    for (auto& t : texts) s += t + " ";
    return s;
}

// Holds a loopback server, a driver and one WebView on a node named "web", the name that the
// toolbar, status and viewport paths start from. A test calls load() and then settle() before it
// looks at the page.
class WebViewTest : public ::testing::Test {
protected:
    WebViewTest() : server_(routes), driver_(testOptions()) {
        Node* n = driver_.engine().root()->addChild("web");
        view_ = n->addBehaviour<WebView>();
        // Gives the new behaviour one frame before any test uses it.
        driver_.frames(1);
    }
    // Steps frames until the view is no longer loading (a real-time limit for the transfer).
    bool settle() {
        // Wall-clock time, not engine time: the transfer runs in real time however many frames are
        // stepped. True means only that loading has ended, possibly in failure, so callers check
        // the state too.
        auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        driver_.frames(1);
        while (view_->state() == WebView::State::Loading) {
            if (std::chrono::steady_clock::now() > until) return false;
            driver_.frames(1);
            // Lets the threads that serve and fetch the page run between frames.
            std::this_thread::yield();
        }
        return true;
    }
    // Matches the href as the page gives it, before it is resolved against the page's address.
    // Without a match the returned reference is empty, which callers assert on before using it.
    NodeRef linkTo(const std::string& href) {
        for (auto& [ref, h] : view_->links())
            if (h == href) return ref;
        return {};
    }

    // Declared before the driver, so it is destroyed after it and outlives the view that fetches
    // from it.
    LoopbackServer server_;
    Driver driver_;
    // Not to be used once the "web" node is gone; the closing test goes through the driver from
    // then on.
    WebView* view_;
};

TEST_F(WebViewTest, PageTextsAppearAsNodesAndLinksNavigateWithHistory) {
    view_->load(server_.url("/docs/first.html"));
    ASSERT_TRUE(settle());
    ASSERT_EQ(view_->state(), WebView::State::Shown);
    EXPECT_EQ(view_->title(), "First");
    std::string shown = joined(view_->page());
    for (const char* word : {"Heading", "One", "first", "paragraph."})
        EXPECT_NE(shown.find(word), std::string::npos) << word << " in " << shown;
    // The heading is laid out above the paragraph, and larger.
    const Node *heading = nullptr, *para = nullptr;
    // Looks at direct children of the page only. The search is case-sensitive, so "first" picks
    // the paragraph.
    for (size_t i = 0; i < view_->page()->childCount(); ++i) {
        const Node* c = view_->page()->child(i);
        if (!c->text()) continue;
        if (c->text()->value.find("Heading") != std::string::npos) heading = c;
        if (c->text()->value.find("first") != std::string::npos) para = c;
    }
    ASSERT_TRUE(heading && para);
    // World y grows upwards, so the larger value is the one higher on the page.
    EXPECT_GT(heading->worldPosition().y, para->worldPosition().y);
    EXPECT_GT(heading->text()->size, para->text()->size);

    // The link's tap area lies over its text.
    NodeRef link = linkTo("second.html");
    ASSERT_TRUE(link);
    const Node* linkText = nullptr;
    for (size_t i = 0; i < view_->page()->childCount(); ++i) {
        const Node* c = view_->page()->child(i);
        if (c->text() && c->text()->value.find("second") != std::string::npos) linkText = c;
    }
    ASSERT_TRUE(linkText);
    EXPECT_NEAR(link->worldPosition().y, linkText->worldPosition().y, 0.3f);

    // Taps by coordinates and not by path, so the tap area's real place on the screen is what gets
    // tested.
    ASSERT_TRUE(driver_.tapAt({link->worldPosition().x, link->worldPosition().y}));
    ASSERT_TRUE(settle());
    EXPECT_EQ(view_->url(), server_.url("/docs/second.html"));
    EXPECT_NE(joined(view_->page()).find("Second"), std::string::npos);
    // The old page's texts must be gone, not just joined by the new ones.
    EXPECT_EQ(joined(view_->page()).find("Heading"), std::string::npos);

    ASSERT_TRUE(driver_.tap("web/toolbar/back"));
    ASSERT_TRUE(settle());
    EXPECT_EQ(view_->url(), server_.url("/docs/first.html"));
    EXPECT_NE(joined(view_->page()).find("Heading"), std::string::npos);
    // Going back must keep the second page as a forward entry; after the forward tap it is the
    // newest again, so nothing lies ahead.
    EXPECT_TRUE(view_->canGoForward());

    ASSERT_TRUE(driver_.tap("web/toolbar/forward"));
    ASSERT_TRUE(settle());
    EXPECT_EQ(view_->url(), server_.url("/docs/second.html"));
    EXPECT_FALSE(view_->canGoForward());
}

TEST_F(WebViewTest, MessageSchemeLinkIsDeliveredNotFetched) {
    std::vector<WebView::Message> got;
    view_->onPageMessage = [&](const WebView::Message& m) { got.push_back(m); };
    view_->load(server_.url("/docs/first.html"));
    ASSERT_TRUE(settle());
    // The ampersand is already decoded here but %20 is not; it becomes a space only in the
    // message's arguments, as "done reading".
    NodeRef link = linkTo("app://action?button=close&why=done%20reading");
    ASSERT_TRUE(link);
    // No settle() follows: the message must arrive during the tap itself, and the unchanged
    // address and state below show that no load was begun.
    driver_.tapAt({link->worldPosition().x, link->worldPosition().y});
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].path, "action");
    EXPECT_EQ(got[0].args.at("button"), "close");
    EXPECT_EQ(got[0].args.at("why"), "done reading");
    EXPECT_EQ(view_->url(), server_.url("/docs/first.html"));
    EXPECT_EQ(view_->state(), WebView::State::Shown);
}

TEST_F(WebViewTest, FailedLoadsShowAReadableError) {
    struct Case {
        std::string url, reason;
    };
    // One failure comes from the server's answer; the other two are addresses the view has to
    // refuse by itself, one empty and one with a scheme it does not load.
    const Case cases[] = {
        {server_.url("/missing.html"), "HTTP 404"},
        {"", "no address"},
        {"ftp://example.invalid/x", "not a web address"},
    };
    for (const Case& c : cases) {
        view_->load(c.url);
        ASSERT_TRUE(settle());
        EXPECT_EQ(view_->state(), WebView::State::Failed) << c.url;
        EXPECT_NE(view_->failure().find(c.reason), std::string::npos) << view_->failure();
        Node* status = driver_.find("web/status");
        // The text check below also reads inactive nodes, so visibility has to be asserted
        // separately.
        ASSERT_TRUE(status && status->activeInHierarchy());
        EXPECT_NE(joined(driver_.find("web")).find(c.reason), std::string::npos);
        EXPECT_EQ(view_->page()->childCount(), 0u);
    }
    // A page that loads afterwards hides the error.
    view_->load(server_.url("/docs/second.html"));
    ASSERT_TRUE(settle());
    EXPECT_FALSE(driver_.find("web/status")->activeInHierarchy());
}

TEST_F(WebViewTest, LongPageScrollsInItsScrollArea) {
    view_->load(server_.url("/long.html"));
    ASSERT_TRUE(settle());
    ScrollArea* scroll = view_->scrollArea();
    ASSERT_TRUE(scroll);
    // The scrollable distance must exceed a whole view length, which leaves room for both the
    // wheel step and the drag.
    EXPECT_GT(scroll->range(), scroll->viewLength());
    ASSERT_TRUE(driver_.wheel("web/viewport", -3));
    EXPECT_GT(scroll->offset(), 0);
    // Dragging upwards pulls the content up and so increases the offset.
    driver_.drag("web/viewport", 0, 5);
    driver_.advance(2);
    // The bound is looser than the 5 dragged, so the exact distance travelled is not fixed by this
    // test.
    EXPECT_GT(scroll->offset(), 3.5f);
}

TEST_F(WebViewTest, DoneAsksBeforeClosing) {
    bool allow = false;
    int asked = 0;
    // Returning false keeps the view open and true lets it close. The lambda reads allow by
    // reference, so changing the variable later changes the answer without setting the handler
    // again.
    view_->onClosing = [&] {
        ++asked;
        return allow;
    };
    ASSERT_TRUE(driver_.tap("web/toolbar/done"));
    EXPECT_EQ(asked, 1);
    ASSERT_TRUE(driver_.find("web"));
    allow = true;
    ASSERT_TRUE(driver_.tap("web/toolbar/done"));
    EXPECT_EQ(asked, 2);
    // The node must be gone as soon as the tap returns, with no extra frame.
    EXPECT_EQ(driver_.find("web"), nullptr);
}

TEST(WebViewAddress, ResolvesAgainstThePage) {
    struct Case {
        const char *base, *href, *want;
    };
    // A relative href replaces what follows the base path's last slash, and the base's query is
    // dropped: from /a/b.html?x=1, "../c.html?y=2" leaves /a/ and gives /c.html?y=2. A base
    // without a path counts as the root, an href with its own scheme is kept whole, and "//o/y"
    // takes only the scheme from the base.
    const Case cases[] = {
        {"http://h:1/a/b.html", "c.html", "http://h:1/a/c.html"},
        {"http://h:1/a/b.html?x=1", "../c.html?y=2", "http://h:1/c.html?y=2"},
        {"http://h:1/a/b.html", "/d/e.html", "http://h:1/d/e.html"},
        {"http://h:1", "p.html", "http://h:1/p.html"},
        {"http://h:1/a/", "./q", "http://h:1/a/q"},
        {"http://h:1/a/b.html", "https://o/x", "https://o/x"},
        {"http://h:1/a/b.html", "app://action?button=close", "app://action?button=close"},
        {"http://h:1/a/b.html", "//o/y", "http://o/y"},
    };
    for (const Case& c : cases) EXPECT_EQ(WebView::resolve(c.base, c.href), c.want) << c.href;
}

TEST(WebViewAddress, ParsesPageMessages) {
    WebView::Message m;
    // Covers three leniencies at once: the scheme matches in any case, the slash after the path is
    // dropped, and a key without "=" gets an empty value.
    EXPECT_TRUE(WebView::parseMessage("APP://action/?button=close&x", "app", m));
    EXPECT_EQ(m.path, "action");
    EXPECT_EQ(m.args.at("button"), "close");
    EXPECT_EQ(m.args.at("x"), "");
    EXPECT_FALSE(WebView::parseMessage("http://h/action?button=close", "app", m));
    // The whole scheme has to match; "application" merely begins with "app".
    EXPECT_FALSE(WebView::parseMessage("application://action", "app", m));
}

}  // namespace
}  // namespace xqtest
