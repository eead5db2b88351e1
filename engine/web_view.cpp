/*
 * Shows a web page inside the engine: a toolbar with back, forward and done above a scrolling page
 * made of nodes. load() resolves an address, hands message addresses to onPageMessage and puts the
 * others into the history; fetch() requests the entry at index_, and the reply ends in show() or
 * fail(). goBack() and goForward() move index_ and fetch again. A page needs the nodes from
 * build(), so awake() builds them and start() loads the first address.
 */
#include "engine/web_view.h"

#include <algorithm>
#include <cmath>

#include "engine/engine.h"
#include "engine/html_container.h"
#include "engine/http.h"
#include "engine/log.h"
#include "engine/scroll_area.h"

namespace xq {

namespace {

constexpr Colour TOOLBAR{0.96f, 0.96f, 0.97f, 1}, PAGE{1, 1, 1, 1}, INK{0.13f, 0.13f, 0.13f, 1},
    FADED{0.13f, 0.13f, 0.13f, 0.3f}, RULE{0.82f, 0.82f, 0.84f, 1};

Node* rectNode(Node* parent, const std::string& name, const std::string& sprite, Vec2 size, Vec3 at,
               Colour c) {
    Node* n = parent->addChild(name);
    Sprite slice;
    slice.name = sprite;
    slice.mode = SpriteMode::Sliced;
    n->setSprite(slice);
    n->setSize(size);
    n->setPosition(at);
    n->setColour(c);
    return n;
}

// A chevron of two bars, pointing left (dir −1) or right (+1): a button without text.
void chevron(Node* button, const std::string& sprite, float dir) {
    // A bar is 0.4 units long and turned by 45 degrees, so its ends lie 0.2 times sin 45, about
    // 0.14, above and below its centre. The offset of 0.14 therefore makes the two bars meet in a
    // point.
    for (float sign : {1.0f, -1.0f}) {
        Node* bar = rectNode(button, "bar", sprite, {40, 8}, {0, sign * 0.14f, 0}, INK);
        bar->setRotation(sign * dir * -45);
        bar->setInteractable(false);
    }
}

int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Decodes once and leaves a broken escape as it stands: "a%20b+c" gives "a b c", while "%4" and
// "%zz" stay.
std::string percentDecode(const std::string& s) {
    std::string out;
    for (size_t i = 0; i < s.size(); ++i) {
        if (s[i] == '%' && i + 2 < s.size() && hexValue(s[i + 1]) >= 0 && hexValue(s[i + 2]) >= 0) {
            out += static_cast<char>(hexValue(s[i + 1]) * 16 + hexValue(s[i + 2]));
            i += 2;
        } else {
            out += s[i] == '+' ? ' ' : s[i];
        }
    }
    return out;
}

std::string lower(std::string s) {
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

// "http://h:1/a/b?q#f" → scheme end (after "://") and the start of the path.
size_t pathStart(const std::string& url) {
    size_t s = url.find("://");
    if (s == std::string::npos) return 0;
    size_t p = url.find('/', s + 3);
    return p == std::string::npos ? url.size() : p;
}

}  // namespace

// Requests hold a weak_ptr to this token, so a reply can tell that the view is gone before it
// touches a member.
WebView::WebView() : alive_(std::make_shared<bool>(true)) {}

WebView::~WebView() {
    *alive_ = false;
}

std::string WebView::resolve(const std::string& base, const std::string& href) {
    if (href.empty()) return base;
    // A colon after the first slash belongs to the path, so "a/b:c" is still relative.
    size_t colon = href.find(':');
    size_t slash = href.find('/');
    if (colon != std::string::npos && (slash == std::string::npos || colon < slash))
        return href;  // has a scheme
    std::string b = base.substr(0, base.find_first_of("?#"));
    size_t root = pathStart(b);
    if (href.rfind("//", 0) == 0) return b.substr(0, b.find("://") + 1) + href;
    if (href[0] == '/') return b.substr(0, root) + href;
    if (href[0] == '#') return b + href;
    if (href[0] == '?') return b + href;
    std::string dir = b.substr(0, root);
    std::string path = root < b.size() ? b.substr(root) : "/";
    path = path.substr(0, path.rfind('/') + 1) + href;
    // Fold "." and ".." segments.
    std::vector<std::string> parts;
    size_t i = 1;
    std::string tail;
    // The query is set aside first, so that dots and slashes in it are not folded.
    size_t q = path.find_first_of("?#");
    if (q != std::string::npos) {
        tail = path.substr(q);
        path = path.substr(0, q);
    }
    // Runs up to i == size, so a trailing slash yields an empty last segment and survives the
    // join.
    while (i <= path.size()) {
        size_t e = path.find('/', i);
        std::string seg = path.substr(i, e == std::string::npos ? std::string::npos : e - i);
        if (seg == "..") {
            // Surplus ".." segments stop at the root.
            if (!parts.empty()) parts.pop_back();
        } else if (seg != ".") {
            parts.push_back(seg);
        }
        if (e == std::string::npos) break;
        i = e + 1;
    }
    std::string out = dir;
    for (const std::string& p : parts) out += "/" + p;
    if (parts.empty()) out += "/";
    return out + tail;
}

bool WebView::parseMessage(const std::string& url, const std::string& scheme, Message& out) {
    std::string prefix = lower(scheme) + "://";
    if (scheme.empty() || lower(url.substr(0, prefix.size())) != prefix) return false;
    std::string rest = url.substr(prefix.size());
    size_t q = rest.find('?');
    out.path = percentDecode(rest.substr(0, q));
    while (!out.path.empty() && out.path.back() == '/') out.path.pop_back();
    out.args.clear();
    if (q == std::string::npos) return true;
    std::string query = rest.substr(q + 1, rest.find('#', q) - q - 1);
    size_t start = 0;
    while (start < query.size()) {
        size_t end = query.find('&', start);
        std::string pair = query.substr(start, end == std::string::npos ? end : end - start);
        size_t eq = pair.find('=');
        if (!pair.empty())
            out.args[percentDecode(pair.substr(0, eq))] =
                eq == std::string::npos ? "" : percentDecode(pair.substr(eq + 1));
        if (end == std::string::npos) break;
        start = end + 1;
    }
    return true;
}

// A missing value keeps the current one, except for the height, which falls back to the screen's.
// The check comes last, once width, height and toolbar are all known.
void WebView::configure(const Props& props) {
    startUrl_ = props.getString("url", startUrl_);
    width_ = props.getFloat("width", width_);
    // Without a height the view fills the screen's height.
    height_ = props.getFloat("height", fullHeight(props.node()->engine()));
    toolbarHeight_ = props.getFloat("toolbarHeight", toolbarHeight_);
    doneText_ = props.getString("doneText", doneText_);
    loadingText_ = props.getString("loadingText", loadingText_);
    errorText_ = props.getString("errorText", errorText_);
    messageScheme_ = props.getString("messageScheme", messageScheme_);
    rectSprite_ = props.getString("rectSprite", rectSprite_);
    fontSize_ = props.getFloat("fontSize", fontSize_);
    timeout_ = props.getFloat("timeout", timeout_);
    configured_ = true;
    if (width_ <= 0 || height_ <= toolbarHeight_ || toolbarHeight_ < 0)
        props.fail("the web view needs a width and a height above its toolbar's");
}

float WebView::fullHeight(Engine* e) const {
    return e ? e->screen().viewHeight() * kPixelsPerUnit : height_;
}

void WebView::awake() {
    // If configure() ran, the height is already set. It must be final here, as build() computes
    // the layout from it.
    if (!configured_) height_ = fullHeight(node()->engine());
    build();
}

void WebView::build() {
    Node* n = node();
    n->setSize({width_, height_});
    // The view covers what lies beneath it: taps on it never reach the screen below.
    n->setBlocksInput(true);
    // Positions are in units from the centre, sizes in pixels. With a height of 1920 and a toolbar
    // of 160, top is 9.6, the bar's centre is at 8.8, and the page area spans 8.0 down to -9.6.
    const float top = height_ / 2 / kPixelsPerUnit;
    const float pageHeight = height_ - toolbarHeight_;

    Node* bar = rectNode(n, "toolbar", rectSprite_, {width_, toolbarHeight_},
                         {0, top - toolbarHeight_ / 2 / kPixelsPerUnit, 0}, TOOLBAR);
    bar->setBlocksInput(true);
    rectNode(bar, "rule", rectSprite_, {width_, 2}, {0, -toolbarHeight_ / 2 / kPixelsPerUnit, 0},
             RULE)
        ->setInteractable(false);
    const float buttonSize = std::min(toolbarHeight_, 140.0f);
    auto button = [&](const std::string& name, float x, void (WebView::*fn)(Node*)) {
        Node* b = rectNode(bar, name, rectSprite_, {buttonSize, buttonSize}, {x, 0, 0}, TOOLBAR);
        // The handler captures this, so a button must not outlive the view.
        b->setTapHandler([this, fn](Node* item) { (this->*fn)(item); });
        return b;
    };
    const float left = -width_ / 2 / kPixelsPerUnit;
    Node* back = button("back", left + buttonSize / 2 / kPixelsPerUnit, &WebView::onBack);
    chevron(back, rectSprite_, -1);
    Node* forward =
        button("forward", left + buttonSize * 1.5f / kPixelsPerUnit, &WebView::onForward);
    chevron(forward, rectSprite_, 1);
    // With a width of 1080 and a button size of 140, the centre is at 4.14 and the widened button
    // ends at 5.26, 0.14 short of the edge.
    Node* done = button("done", -left - buttonSize * 0.9f / kPixelsPerUnit, &WebView::onDone);
    done->setSize({buttonSize * 1.6f, buttonSize});
    Text label;
    label.value = doneText_;
    label.size = 44;
    label.colour = Colour{0.1f, 0.37f, 0.71f, 1};
    done->addChild("label")->setText(label);
    back_ = back;
    forward_ = forward;

    Node* view = rectNode(n, "viewport", rectSprite_, {width_, pageHeight},
                          {0, -toolbarHeight_ / 2 / kPixelsPerUnit, 0}, PAGE);
    Node* content = view->addChild("content");
    Node* page = content->addChild("page");
    // Puts the page's origin at the top left corner of the viewport; show() places links to the
    // right of it and down.
    page->setPosition({left, pageHeight / 2 / kPixelsPerUnit, 0});
    auto* scroll = view->addBehaviour<ScrollArea>();
    scroll->setViewLength(pageHeight / kPixelsPerUnit);
    scroll->setWheelStep(1.2f);
    viewport_ = view;
    page_ = page;

    Node* status = n->addChild("status");
    status->setPosition({0, -toolbarHeight_ / 2 / kPixelsPerUnit, 0});
    Text st;
    st.size = 40;
    st.colour = INK;
    status->setText(st);
    status->setActive(false);
    status_ = status;
    refreshButtons();
    // Everything draws in the view's own layer and order, the page too.
    std::function<void(Node*)> same = [&](Node* at) {
        for (size_t i = 0; i < at->childCount(); ++i) {
            at->child(i)->setLayer(n->layer());
            at->child(i)->setSortOrder(n->sortOrder());
            same(at->child(i));
        }
    };
    // Runs last, since nodes added afterwards would miss it; show() sets layer and order on its
    // link areas itself.
    same(n);
}

void WebView::start() {
    // A page loaded before start() wins over the configured address.
    if (!startUrl_.empty() && index_ < 0) load(startUrl_);
}

void WebView::handlers(HandlerTable& table) {
    table.on("onWebBack", this, &WebView::onBack);
    table.on("onWebForward", this, &WebView::onForward);
    table.on("onWebDone", this, &WebView::onDone);
}

void WebView::onDestroyed() {
    // Makes replies still on their way stale before the service goes.
    ++generation_;
    http_.reset();
}

Node* WebView::page() const {
    return page_.get();
}

ScrollArea* WebView::scrollArea() const {
    return viewport_ ? viewport_->getBehaviour<ScrollArea>() : nullptr;
}

// Message addresses are caught before the history is touched, so they do not become pages to go
// back to. address may live in the tap handler of a link that fetch() destroys, so it must not be
// read after that call.
void WebView::load(const std::string& address) {
    std::string target = address.empty() ? std::string() : resolve(url(), address);
    Message message;
    if (parseMessage(target, messageScheme_, message)) {
        if (onPageMessage) onPageMessage(message);
        return;
    }
    // An anchor inside the page on show: nothing to fetch.
    if (index_ >= 0 && !address.empty() && address[0] == '#') return;
    // A new address drops the entries ahead: with a, b, c and index_ 0, loading d leaves a, d and
    // index_ 1.
    if (index_ + 1 < static_cast<int>(history_.size())) history_.resize(index_ + 1);
    history_.push_back(target);
    index_ = static_cast<int>(history_.size()) - 1;
    fetch();
}

void WebView::goBack() {
    if (!canGoBack()) return;
    --index_;
    fetch();
}

void WebView::goForward() {
    if (!canGoForward()) return;
    ++index_;
    fetch();
}

// onClosing may refuse by returning false; without a handler the view closes.
void WebView::close() {
    if (onClosing && !onClosing()) return;
    node()->destroy();
}

// Expects index_ to point at the entry to show. The old page is cleared before the address is
// checked, so a failure is not drawn over it.
void WebView::fetch() {
    refreshButtons();
    clearPage();
    title_.clear();
    failure_.clear();
    std::string target = url();
    std::string scheme = lower(target.substr(0, target.find("://")));
    if (target.find("://") == std::string::npos || (scheme != "http" && scheme != "https")) {
        fail(target.empty() ? "no address" : "not a web address: " + target);
        return;
    }
    state_ = State::Loading;
    setStatus(loadingText_);
    if (!http_) {
        MainQueue* queue = &engine()->mainQueue();
        http_ = std::make_unique<HttpService>(
            [queue](std::function<void()> fn) { queue->post(std::move(fn)); });
    }
    const uint64_t gen = ++generation_;
    std::weak_ptr<bool> alive = alive_;
    NodeRef self = node();
    // The token is tested first, because generation_ can be read only while the view exists. If
    // request 1 answers after request 2 has started, gen is 1 and generation_ is 2, so the reply
    // is dropped.
    auto current = [alive, self, gen, this] {
        return !alive.expired() && self.alive() && gen == generation_;
    };
    HttpService::Callbacks cb;
    cb.success = [this, current](const std::string& body) {
        if (current()) show(body);
    };
    cb.error = [this, current](const std::string& why) {
        if (current()) fail(why);
    };
    cb.timeout = [this, current] {
        if (current()) fail("time-out");
    };
    // Drop the fragment: it never travels to the server.
    http_->get(target.substr(0, target.find('#')), {}, timeout_, std::move(cb));
}

void WebView::clearPage() {
    links_.clear();
    if (Node* p = page())
        for (size_t i = 0; i < p->childCount(); ++i) p->child(i)->destroy();
    if (ScrollArea* s = scrollArea()) {
        s->setContentLength(0);
        s->setOffset(0);
    }
}

void WebView::show(const std::string& html) {
    if (!html_)
        html_ = std::make_unique<HtmlContainer>(&engine()->textMetrics(), rectSprite_,
                                                static_cast<int>(std::lround(fontSize_)));
    html_->onAnchor = [this](const std::string& href) { load(href); };
    // layout() has to precede draw(), links() and title(), which are given no HTML of their own.
    const int height = html_->layout(html, static_cast<int>(std::lround(width_)));
    Node* p = page();
    html_->draw(p);
    int serial = 0;
    for (const auto& link : html_->links()) {
        Node* area = p->addChild("link" + std::to_string(serial++));
        area->setLayer(p->layer());
        area->setSortOrder(p->sortOrder());
        area->setSize({static_cast<float>(link.box.width), static_cast<float>(link.box.height)});
        // Boxes are in pixels from the top left with y downwards; nodes take their centre in units
        // with y upwards. A box at (100, 200) of 60 by 40 goes to (1.3, -2.2).
        area->setPosition({(link.box.x + link.box.width / 2.0f) / kPixelsPerUnit,
                           -(link.box.y + link.box.height / 2.0f) / kPixelsPerUnit, 0});
        std::string href = link.href;
        area->setTapHandler([this, href](Node*) { load(href); });
        links_.emplace_back(area, href);
    }
    if (ScrollArea* s = scrollArea()) {
        s->setContentLength(static_cast<float>(height) / kPixelsPerUnit);
        s->setOffset(0);
    }
    title_ = html_->title();
    state_ = State::Shown;
    if (status_) status_->setActive(false);
}

void WebView::fail(const std::string& why) {
    state_ = State::Failed;
    failure_ = why;
    logWarning("web view: cannot load \"" + url() + "\": " + why);
    setStatus(errorText_ + "\n" + why);
}

// Splits at the first line break: the first line goes to the status node, the rest to a "detail"
// child that copies its style. fail() uses this to put the reason below its message. Old children
// are destroyed first, so details do not pile up.
void WebView::setStatus(const std::string& text) {
    if (!status_) return;
    // One node a line: the renderer draws a text as a single line.
    for (size_t i = status_->childCount(); i-- > 0;) status_->child(i)->destroy();
    size_t nl = text.find('\n');
    status_->setTextValue(text.substr(0, nl));
    if (nl != std::string::npos) {
        Node* second = status_->addChild("detail");
        Text t = *status_->text();
        t.value = text.substr(nl + 1);
        t.size = 30;
        t.colour = Colour{0.45f, 0.45f, 0.45f, 1};
        second->setText(t);
        second->setPosition({0, -0.7f, 0});
    }
    status_->setActive(true);
}

void WebView::refreshButtons() {
    // A button with nowhere to go is drawn faded.
    auto tint = [](const NodeRef& button, bool on) {
        // The button is missing when load() is called before build().
        if (!button) return;
        for (size_t i = 0; i < button->childCount(); ++i)
            button->child(i)->setColour(on ? INK : FADED);
    };
    tint(back_, canGoBack());
    tint(forward_, canGoForward());
}

// Ignores its argument, which is there to fit both tap handlers and the handler table.
void WebView::onBack(Node*) {
    goBack();
}

void WebView::onForward(Node*) {
    goForward();
}

void WebView::onDone(Node*) {
    close();
}

}  // namespace xq
