// The game's web page panel over a screen: it holds the focus while open, closes by its
// toolbar and by the page's close message, and tells its opener which of the two it was.
#include <gtest/gtest.h>
#include <httplib.h>

#include <chrono>
#include <thread>

#include "engine/web_view.h"
#include "shell/panel_web.h"
#include "tests/shell/demo_panels.h"
#include "tests/support/loopback_server.h"

namespace xqtest {
namespace {

// One link leads to an ordinary page and two carry messages to the game. These differ only in the
// button value, so the tests can tell that close is acted on and other is not.
const char* PAGE = R"(<html><body><h1>条款</h1><p>第一段。</p>
<p><a href="more.html">更多</a></p>
<p><a href="xiangqi://action?button=close">我已阅读</a></p>
<p><a href="xiangqi://action?button=other">别的消息</a></p></body></html>)";

void routes(httplib::Server& s) {
    s.Get("/p.html", [](const httplib::Request&, httplib::Response& r) {
        r.set_content(PAGE, "text/html; charset=utf-8");
    });
    s.Get("/more.html", [](const httplib::Request&, httplib::Response& r) {
        r.set_content("<p>第二页</p>", "text/html; charset=utf-8");
    });
}

// Runs the panel against a real HTTP server on loopback. Members are destroyed in reverse order,
// so server_ must stay declared before d_: the engine and its web view then go away while the
// server is still answering.
class PanelWebTest : public ::testing::Test {
protected:
    PanelWebTest() : server_(routes), d_(demoOptions()) {}

    PanelWeb* open(const std::string& path) {
        PanelWeb* p = OpenWebView(AppContext::of(d_.engine()), server_.url(path));
        EXPECT_NE(p, nullptr);
        // Records just the payloads of DESTROY. The listener is attached before the page is
        // loaded, so a close at any later moment is caught.
        p->SetAgent([this](PANEL_AGENT e, const Payload& v) {
            if (e == PANEL_AGENT::DESTROY) payloads_.push_back(payloadText(v));
        });
        settle(p);
        return p;
    }
    void settle(PanelWeb* p) {
        // The page comes from another thread in real time, which engine frames do not measure,
        // hence the steady clock. Running out of time is not reported here; callers see it in the
        // state or address they check next.
        auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        d_.frames(1);
        while (p->web()->state() == WebView::State::Loading &&
               std::chrono::steady_clock::now() < until) {
            d_.frames(1);
            std::this_thread::yield();
        }
    }
    // Taps the first live link with exactly this href, at its position on the screen, so anything
    // lying over it would take the tap instead. False means no such link, or that another node
    // took the tap.
    bool tapLink(PanelWeb* p, const std::string& href) {
        for (auto& [ref, h] : p->web()->links())
            if (h == href && ref) {
                // The tap may replace the page or close the view, and the link with it.
                NodeRef target = ref;
                Vec3 at = target->worldPosition();
                NodeRef taken = d_.tapAt({at.x, at.y});
                // When the tap destroys the link, both references are dead and can't be compared
                // by node; that counts as a hit.
                return taken == target || (!taken.alive() && !target.alive());
            }
        return false;
    }

    LoopbackServer server_;
    Driver d_;
    std::vector<std::string> payloads_;
};

TEST_F(PanelWebTest, BackKeyStaysWithThePageWhileItIsOpen) {
    PanelDemoScreen* screen = screenPanel(d_);
    PanelWeb* p = open("/p.html");
    ASSERT_EQ(p->web()->state(), WebView::State::Shown);
    EXPECT_TRUE(p->IsFocus());
    d_.back();
    // Neither press has a page to go back to, and the panel must neither close nor pass the key on
    // to the screen.
    d_.back();
    EXPECT_EQ(screen->backs, 0);
    ASSERT_TRUE(d_.find("PanelWeb"));
    // With a page behind it, the back key steps back through the history.
    ASSERT_TRUE(tapLink(p, "more.html"));
    // The tap only starts the load; the address is compared once the new page has settled.
    settle(p);
    EXPECT_EQ(p->web()->url(), server_.url("/more.html"));
    d_.back();
    settle(p);
    EXPECT_EQ(p->web()->url(), server_.url("/p.html"));
    EXPECT_EQ(screen->backs, 0);
    // A tap on the page never reaches the screen's tap item.
    d_.tapAt({3, -6});
    EXPECT_EQ(screen->touches, 0);
}

TEST_F(PanelWebTest, ClosesByToolbarAndByThePageMessage) {
    struct Case {
        std::string how, payload;
    };
    for (const Case& c : {Case{"toolbar", "done"}, Case{"message", "action"}}) {
        // Both cases run on the same driver, so payloads are cleared and the screen's back count
        // is read afresh for each.
        payloads_.clear();
        PanelDemoScreen* screen = screenPanel(d_);
        int backs = screen->backs;
        PanelWeb* p = open("/p.html");
        if (c.how == "toolbar") {
            Node* done = d_.find("PanelWeb/toolbar/done");
            ASSERT_TRUE(done);
            EXPECT_EQ(done->find("label")->text()->value, "关闭");
            ASSERT_TRUE(d_.tap("PanelWeb/toolbar/done"));
        } else {
            // Another message leaves the page open.
            ASSERT_TRUE(tapLink(p, "xiangqi://action?button=other"));
            ASSERT_TRUE(d_.find("PanelWeb"));
            ASSERT_TRUE(tapLink(p, "xiangqi://action?button=close"));
        }
        d_.frames(1);
        EXPECT_EQ(d_.find("PanelWeb"), nullptr) << c.how;
        // Comparing the whole list also proves that closing reports once: a second DESTROY would
        // add an entry.
        EXPECT_EQ(payloads_, std::vector<std::string>{c.payload}) << c.how;
        EXPECT_TRUE(screen->IsFocus()) << c.how;
        d_.back();
        // One more back press reaches the screen, so the focus it reports is really in effect.
        EXPECT_EQ(screen->backs, backs + 1) << c.how;
    }
}

TEST_F(PanelWebTest, AnUnreachableAddressShowsTheErrorInChinese) {
    // Opened directly, because open() would put the server's address in front. A single frame has
    // to be enough to reach Failed, as nothing here waits for a load.
    PanelWeb* p = OpenWebView(AppContext::of(d_.engine()), "");
    ASSERT_TRUE(p);
    d_.frames(1);
    EXPECT_EQ(p->web()->state(), WebView::State::Failed);
    Node* status = d_.find("PanelWeb/status");
    // A node can hold the right text while hidden, so it must also be active along with its
    // parents.
    ASSERT_TRUE(status && status->activeInHierarchy());
    EXPECT_EQ(status->text()->value, "页面加载失败，请检查网络后重试");
}

}  // namespace
}  // namespace xqtest
