// The small dialogs on their shipped templates: what each button and the back key report.
#include "shell/app_services.h"
#include "shell/dialogs.h"
#include "tests/shell/demo_panels.h"

namespace xqtest {
using namespace xq;
namespace {

// What the agent saw. closed and hasPayload are kept apart from text so that a dialog still open,
// one closed without payload and one closed with an empty string can be told apart.
struct Outcome {
    bool closed = false;
    bool hasPayload = false;
    std::string text;
};

class DialogTest : public ::testing::Test {
protected:
    Driver d{xqtest::demoOptions()};
    Outcome out;

    template <class T>
    T* open(const std::string& name) {
        auto* p = openPanel<T>(d.engine(), name);
        EXPECT_NE(p, nullptr);
        // Set right after opening, so no end can be missed. Events other than DESTROY are ignored,
        // and the result lands in out, which a test running several cases clears before each.
        p->SetAgent([this](PANEL_AGENT e, const Payload& v) {
            if (e != PANEL_AGENT::DESTROY) return;
            out.closed = true;
            out.hasPayload = v.has_value();
            out.text = payloadText(v);
        });
        // One frame lets the panel start, which is when it takes the focus.
        d.frames(1);
        return p;
    }
};

TEST_F(DialogTest, DialogsSitAtTheirPlaceAndTakeTheFocus) {
    for (const char* name : {"PanelPrivacy", "PanelBack", "PanelWarn"}) {
        SCOPED_TRACE(name);
        // Opened through the base class, since place and focus are the same for all three
        // templates.
        auto* p = open<PanelBase>(name);
        EXPECT_EQ(p->node()->position(), (Vec3{0, 1, -4}));
        EXPECT_TRUE(p->IsFocus());
        p->SetDestroy();
        d.frames(1);
    }
}

TEST_F(DialogTest, ConsentButtonsQuitOnlyWhenTheNameHoldsQuit) {
    // The match is on "Quit" anywhere in the name and minds the case: "aQuitb" quits, while
    // "buttonquit" and "QUIT" fall to "sure", as does an empty name.
    struct Case {
        std::string name, payload;
    } cases[] = {
        {"buttonQuit", "quit"}, {"Quit", "quit"},       {"aQuitb", "quit"}, {"buttonquit", "sure"},
        {"QUIT", "sure"},       {"buttonSure", "sure"}, {"", "sure"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        out = {};
        auto* p = open<PanelPrivacy>("PanelPrivacy");
        Node* item = d.find("PanelPrivacy/content/buttonSure");
        ASSERT_NE(item, nullptr);
        // Renames a real button and calls the handler directly, so names that no template carries
        // can be tried.
        item->setName(c.name);
        p->onButton(item);
        d.frames(1);
        EXPECT_TRUE(out.closed);
        EXPECT_EQ(out.text, c.payload);
        EXPECT_EQ(d.find("PanelPrivacy"), nullptr);
    }
}

TEST_F(DialogTest, ConsentButtonsByTap) {
    // The first entry names the pair type, which lets the second be written as a bare list.
    for (auto [button, payload] : {std::pair{"buttonQuit", "quit"}, {"buttonSure", "sure"}}) {
        out = {};
        open<PanelPrivacy>("PanelPrivacy");
        EXPECT_TRUE(d.tap(std::string("PanelPrivacy/content/") + button));
        EXPECT_EQ(out.text, payload);
    }
}

TEST_F(DialogTest, BackKeyNeverAnswersTheConsent) {
    open<PanelPrivacy>("PanelPrivacy");
    d.back();
    // Still open and without an answer: the player has to choose one of the buttons.
    EXPECT_FALSE(out.closed);
    // With a page opened from it as well.
    EXPECT_TRUE(d.tap("PanelPrivacy/content/user"));
    d.back();
    d.frames(2);
    EXPECT_FALSE(out.closed);
    EXPECT_NE(d.find("PanelPrivacy"), nullptr);
}

TEST_F(DialogTest, PageAddressesOfTheConsentLinks) {
    HTTP_URL pages;
    pages.USER = "http://pages.test/user";
    pages.PRIVACY = "http://pages.test/privacy";
    // The privacy page gets the package name as its first parameter, the user page just the web
    // view flag. Names are compared exactly, so "User" gives an empty address, as an unknown item
    // does.
    struct Case {
        std::string item, address;
    } cases[] = {
        {"user", "http://pages.test/user?uniwebview=true"},
        {"privacy", "http://pages.test/privacy?pkname=com.x.pellam&uniwebview=true"},
        {"other", ""},
        {"User", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(PanelPrivacy::pageAddress(pages, c.item, "com.x.pellam"), c.address) << c.item;
}

TEST_F(DialogTest, ConfirmationPayloads) {
    struct Case {
        std::string how, payload;
    } cases[] = {{"sure", "sure"}, {"cancel", "cancel"}, {"back", "cancel"}};
    // The back key has no button to tap, so it goes its own way and has to report the same as
    // "cancel".
    for (const auto& c : cases) {
        SCOPED_TRACE(c.how);
        out = {};
        open<PanelBack>("PanelBack");
        if (c.how == "back")
            d.back();
        else
            EXPECT_TRUE(d.tap("PanelBack/content/" + c.how));
        d.frames(1);
        EXPECT_TRUE(out.closed);
        EXPECT_EQ(out.text, c.payload);
        EXPECT_EQ(d.find("PanelBack"), nullptr);
    }
}

TEST_F(DialogTest, NoticeClosesWithoutPayloadWhicheverWay) {
    for (std::string how : {"sure", "cancel", "back"}) {
        SCOPED_TRACE(how);
        out = {};
        open<PanelWarn>("PanelWarn");
        if (how == "back")
            d.back();
        else
            EXPECT_TRUE(d.tap("PanelWarn/content/" + how));
        d.frames(1);
        EXPECT_TRUE(out.closed);
        // Checks for an absent payload and not for empty text, because the opener is told that the
        // notice ended but not how.
        EXPECT_FALSE(out.hasPayload);
        EXPECT_EQ(d.find("PanelWarn"), nullptr);
    }
}

TEST_F(DialogTest, ClosingGivesTheFocusBack) {
    Node* screen = d.find("demo");
    ASSERT_NE(screen, nullptr);
    AppContext& ctx = AppContext::of(d.engine());
    EXPECT_EQ(ctx.keys.CurrentReceiver().get(), screen);
    open<PanelBack>("PanelBack");
    EXPECT_NE(ctx.keys.CurrentReceiver().get(), screen);
    d.back();
    // Holds right after the key, with no frame in between: the focus is handed back during the
    // close itself.
    EXPECT_EQ(ctx.keys.CurrentReceiver().get(), screen);
}

}  // namespace
}  // namespace xqtest
