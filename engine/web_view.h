// An in-app web view: a toolbar (back, forward, done) over a scroll area that shows one HTML
// page fetched over HTTP and laid out by HtmlContainer. Links navigate inside the view, with
// a history for back and forward. A link to the message scheme ("<scheme>://path?k=v&...",
// e.g. "app://action?button=close") is not fetched: it is handed to onPageMessage as a page
// message, so a page needs no script to talk to the game.
//
// Layout, from the node's origin: the view is width × height design px centred on it, the
// toolbar across its top. Children: "toolbar" (with "back", "forward", "done"), "viewport"
// (ScrollArea; "content/page" holds the drawn page and its "link<N>" tap areas) and "status"
// (loading and error text, over the page area).
//
// Template fields of {"type": "WebView"}: "url" (loaded at start), "width", "height" (default:
// the screen's height),
// "toolbarHeight" (px), "doneText", "loadingText", "errorText", "messageScheme", "rectSprite"
// (a sliced sprite tinted into plain rectangles), "fontSize" (px of the page's default font),
// "timeout" (seconds).
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/node.h"

namespace xq {

class Engine;
class HttpService;
class HtmlContainer;
class ScrollArea;

class WebView : public Behaviour {
public:
    enum class State { Idle, Loading, Shown, Failed };
    struct Message {
        std::string path;
        std::map<std::string, std::string> args;
    };

    WebView();
    ~WebView() override;

    // A page message (a link to the message scheme).
    std::function<void(const Message&)> onPageMessage;
    // The view is about to close by its own done button; false keeps it open.
    std::function<bool()> onClosing;

    // Fetches url (resolved against the current page) as a new history entry; forward entries
    // are dropped. A message-scheme address is delivered as a message instead.
    void load(const std::string& url);
    bool canGoBack() const { return index_ > 0; }
    bool canGoForward() const { return index_ + 1 < static_cast<int>(history_.size()); }
    void goBack();
    void goForward();
    // What the done button does: asks onClosing, then destroys the view's node.
    void close();

    State state() const { return state_; }
    // The address on show (or being fetched); "" before the first load.
    std::string url() const { return index_ >= 0 ? history_[index_] : std::string(); }
    const std::string& title() const { return title_; }
    // The reason of the last failure ("" unless Failed).
    const std::string& failure() const { return failure_; }
    Node* page() const;
    ScrollArea* scrollArea() const;
    // The tap areas of the links on show, each with its address as written.
    const std::vector<std::pair<NodeRef, std::string>>& links() const { return links_; }

    // "a/b.html" against "http://h:1/x/y.html" → "http://h:1/x/a/b.html"; "/p" keeps the
    // scheme and host; an address with a scheme stays as it is.
    static std::string resolve(const std::string& base, const std::string& href);
    // "scheme://path?k=v&k2=v2" (values percent-decoded) when url has that scheme.
    static bool parseMessage(const std::string& url, const std::string& scheme, Message& out);

    void configure(const Props& props) override;
    void awake() override;
    void start() override;
    void handlers(HandlerTable& table) override;
    void onDestroyed() override;

private:
    void build();
    float fullHeight(Engine* engine) const;
    void fetch();
    void show(const std::string& html);
    void fail(const std::string& why);
    void setStatus(const std::string& text);
    void clearPage();
    void refreshButtons();
    void onBack(Node*);
    void onForward(Node*);
    void onDone(Node*);

    float width_ = 1080, height_ = 1920, toolbarHeight_ = 150, fontSize_ = 40, timeout_ = 10;
    std::string startUrl_, doneText_ = "Done", loadingText_ = "Loading…",
                           errorText_ = "The page could not be loaded", messageScheme_ = "app",
                           rectSprite_ = "white";
    std::vector<std::string> history_;
    int index_ = -1;
    bool configured_ = false;
    uint64_t generation_ = 0;
    State state_ = State::Idle;
    std::string title_, failure_;
    std::vector<std::pair<NodeRef, std::string>> links_;
    NodeRef viewport_, page_, status_, back_, forward_;
    std::unique_ptr<HttpService> http_;
    std::unique_ptr<HtmlContainer> html_;
    std::shared_ptr<bool> alive_;
};

}  // namespace xq
