// Sprites named by an address, against a peer on loopback: the image shows once it arrives and
// is kept on disk; a failed fetch or a body that is no image keeps the fallback and logs once.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <fstream>
#include <sstream>
#include <thread>

#include "engine/driver.h"
#include "engine/log.h"
#include "engine/sdl_renderer.h"
#include "tests/support/loopback_server.h"

namespace xqtest {
using namespace xq;
namespace {

namespace fs = std::filesystem;

// Binary mode keeps a PNG's bytes as they are on disk. A file that cannot be opened gives an empty
// string, not an error.
std::string fileBytes(const fs::path& f) {
    std::ifstream in(f, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

class AvatarPeer {
public:
    std::string url(const std::string& path) const { return server_.url(path); }

private:
    // The handler captures png by value because it answers requests after this setup lambda and
    // its local have gone. Only two paths have a handler, so any other, such as /missing.png, gets
    // httplib's 404.
    LoopbackServer server_{[](httplib::Server& s) {
        std::string png = fileBytes(fs::path(XQ_ASSETS_DIR) / "sprites" / "head5.png");
        s.Get("/head.png", [png](const httplib::Request&, httplib::Response& res) {
            res.set_content(png, "image/png");
        });
        s.Get("/page", [](const httplib::Request&, httplib::Response& res) {
            res.set_content("<html>not an image</html>", "text/html");
        });
    }};
};

struct Shown {
    std::vector<uint32_t> pixels;
    std::vector<std::string> logged;
};

// One frame of a 200 px avatar named by source (fallback "head1") once its load has ended.
Shown show(const fs::path& userData, const std::string& source, const fs::path& screenshot = {}) {
    DriverOptions o;
    o.config.assetsDir = XQ_ASSETS_DIR;
    o.config.userDataDir = userData;
    o.config.screen.setSize(270, 480);
    // The driver works in the caller's directory, so an image kept by one call can be found by the
    // next. The driver itself is new on each call.
    o.temporaryUserData = false;
    Driver d(std::move(o));
    auto r = std::make_unique<SdlRenderer>(d.engine());
    // The engine takes ownership of the renderer below; this pointer stays valid for the capture
    // because the driver lives to the end of the function.
    SdlRenderer* renderer = r.get();
    d.engine().setRenderer(std::move(r));
    Shown out;
    setLogSink([&](LogLevel, const std::string& l) { out.logged.push_back(l); });
    Node* n = d.engine().root()->addChild("avatar");
    Sprite sp{source, SpriteMode::Sliced};
    sp.fallback = "head1";
    n->setSprite(sp);
    n->setSize({200, 200});
    d.frames(1);
    // A fetch over loopback takes an unknown number of frames, so the loop ends on pending() and
    // not on a frame count. Frames keep running while it waits.
    while (d.engine().remoteImages().pending() > 0) {
        std::this_thread::yield();
        d.frames(1);
    }
    d.frames(1);
    if (!screenshot.empty()) EXPECT_TRUE(d.screenshot(screenshot));
    int w = 0, h = 0;
    out.pixels = renderer->capture(d.engine(), &w, &h);
    // The sink holds a reference to the local out, so it has to go before the function returns.
    setLogSink({});
    return out;
}

struct TempDir {
    fs::path path;
    TempDir() {
        // mkdtemp writes the chosen name over the X's, so the path is first copied into a string
        // it can change.
        std::string t = (fs::temp_directory_path() / "xq-remote-XXXXXX").string();
        path = mkdtemp(t.data());
    }
    ~TempDir() {
        // With the error_code overload a failed removal does not throw out of the destructor.
        std::error_code ec;
        fs::remove_all(path, ec);
    }
};

TEST(RemoteImages, AnAvatarShowsWhenItArrivesAndFailuresKeepTheFallback) {
    AvatarPeer peer;
    TempDir dir;
    // The peer serves this same head5 picture, so an avatar that arrives must match the shipped
    // sprite pixel for pixel.
    Shown asBook = show(dir.path, "head5");
    Shown fallback = show(dir.path, "head1");
    // If the two pictures were equal, the comparisons below could not tell a loaded avatar from
    // the fallback.
    ASSERT_NE(asBook.pixels, fallback.pixels);
    fs::path shots = fs::path(XQ_BUILD_DIR) / "screenshots";
    struct Case {
        const char* what;
        std::string source;
        bool arrives;
        const char* shot;
    } cases[] = {
        {"a PNG", peer.url("/head.png"), true, "avatar_loaded.png"},
        {"a page", peer.url("/page"), false, nullptr},
        {"missing", peer.url("/missing.png"), false, "avatar_failed.png"},
        {"refused", "http://127.0.0.1:1/head.png", false, nullptr},
    };
    for (auto& c : cases) {
        Shown got = show(dir.path, c.source, c.shot ? shots / c.shot : fs::path());
        EXPECT_EQ(got.pixels, c.arrives ? asBook.pixels : fallback.pixels) << c.what;
        size_t lines = 0;
        // Each line that mentions the address adds 1, however often it does so; log lines about
        // other things are left out of the count.
        for (auto& l : got.logged) lines += l.find(c.source) != std::string::npos;
        EXPECT_EQ(lines, c.arrives ? 0u : 1u) << c.what;
        EXPECT_EQ(fs::exists(RemoteImages::cacheFile(dir.path / "images", c.source)), c.arrives)
            << c.what;
    }
}

TEST(RemoteImages, AKeptImageShowsWithoutThePeer) {
    TempDir dir;
    std::string source;
    std::vector<uint32_t> first;
    {
        AvatarPeer peer;
        source = peer.url("/head.png");
        // The peer is destroyed at the end of this block, so the second show can only get the
        // picture from what the first left in dir.
        first = show(dir.path, source).pixels;
    }
    Shown again = show(dir.path, source);
    EXPECT_EQ(again.pixels, first);
    // A fallback picture would have logged a line, so an empty log shows the kept image was used.
    // The message, and with it front(), is evaluated only when the check fails, when the log has
    // at least one line.
    EXPECT_TRUE(again.logged.empty()) << again.logged.front();
}

TEST(RemoteImages, OnlyHttpAddressesAreRemote) {
    struct Case {
        const char* name;
        bool remote;
    } cases[] = {{"https://a.b/c.png", true},   {"http://a/b", true}, {"head1", false},
                 {"file:///etc/passwd", false}, {"ftp://a/b", false}, {"", false}};
    for (auto& c : cases) EXPECT_EQ(RemoteImages::isAddress(c.name), c.remote) << c.name;
}

}  // namespace
}  // namespace xqtest
