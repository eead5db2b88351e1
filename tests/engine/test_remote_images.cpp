// Sprites named by an address, against a peer on loopback: the image shows once it arrives and
// is kept on disk; a failed fetch or a body that is no image keeps the fallback and logs once.
// Memory and disk stay bounded (least recently used go first), and a stale image is fetched
// again.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <atomic>
#include <fstream>
#include <set>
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

// A file that cannot be opened gives an empty string, not an error, so a wrong path shows up only
// when the bytes are compared or decoded.
std::string fileBytes(const fs::path& f) {
    std::ifstream in(f, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// Only two paths have a handler, so "/missing.png" gets the server's 404. That makes "/page" the
// case of a fetch that succeeds with a body that is no image.
class AvatarPeer {
public:
    std::string url(const std::string& path) const { return server_.url(path); }

private:
    LoopbackServer server_{[](httplib::Server& s) {
        // Read once while the routes are set up. The handler takes its own copy, because this
        // local is gone by the time a request comes in.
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
    // The folder belongs to the caller and has to outlast this driver: a later show() with the
    // same folder finds the images kept by this one.
    o.temporaryUserData = false;
    Driver d(std::move(o));
    auto r = std::make_unique<SdlRenderer>(d.engine());
    // The engine takes ownership of the renderer below, so this plain pointer is good only while d
    // lives.
    SdlRenderer* renderer = r.get();
    d.engine().setRenderer(std::move(r));
    Shown out;
    // The sink writes into out by reference, so it must be taken off again before the function
    // returns. It is set after the driver is built, which keeps start-up lines out of the count.
    setLogSink([&](LogLevel, const std::string& l) { out.logged.push_back(l); });
    Node* n = d.engine().root()->addChild("avatar");
    Sprite sp{source, SpriteMode::Sliced};
    sp.fallback = "head1";
    n->setSprite(sp);
    n->setSize({200, 200});
    // This frame comes before the loop so that a load asked for by drawing the sprite is already
    // counted in pending(). Otherwise the loop could end before anything had started.
    d.frames(1);
    while (d.engine().remoteImages().pending() > 0) {
        std::this_thread::yield();
        d.frames(1);
    }
    // Draws the tree once more with the outcome known, whether that is the image or the fallback.
    d.frames(1);
    if (!screenshot.empty()) EXPECT_TRUE(d.screenshot(screenshot));
    int w = 0, h = 0;
    out.pixels = renderer->capture(d.engine(), &w, &h);
    setLogSink({});
    return out;
}

struct TempDir {
    fs::path path;
    TempDir() {
        std::string t = (fs::temp_directory_path() / "xq-remote-XXXXXX").string();
        // mkdtemp writes the chosen name over the six X's in place, so it needs the string's own
        // writable buffer.
        path = mkdtemp(t.data());
    }
    ~TempDir() {
        // With an error code remove_all reports failure instead of throwing, which a destructor
        // must not do.
        std::error_code ec;
        fs::remove_all(path, ec);
    }
};

TEST(RemoteImages, AnAvatarShowsWhenItArrivesAndFailuresKeepTheFallback) {
    AvatarPeer peer;
    TempDir dir;
    Shown asBook = show(dir.path, "head5");
    Shown fallback = show(dir.path, "head1");
    // Both references are drawn from local sprites through the same show(). If they looked alike,
    // the comparisons below would pass whichever image was on screen.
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
        // Each line that names the source adds 1, however often the name occurs in it; lines about
        // other things add nothing.
        for (auto& l : got.logged) lines += l.find(c.source) != std::string::npos;
        EXPECT_EQ(lines, c.arrives ? 0u : 1u) << c.what;
        // Files are named by address, so the cases can share one folder. A failed fetch must leave
        // no file, or the next run would take it for a kept image.
        EXPECT_EQ(fs::exists(RemoteImages::cacheFile(dir.path / "images", c.source)), c.arrives)
            << c.what;
    }
}

TEST(RemoteImages, AKeptImageShowsWithoutThePeer) {
    TempDir dir;
    std::string source;
    std::vector<uint32_t> first;
    {
        // The peer lives only in this block. Its port no longer answers when show() runs again, so
        // the second picture can come only from the folder.
        AvatarPeer peer;
        source = peer.url("/head.png");
        first = show(dir.path, source).pixels;
    }
    Shown again = show(dir.path, source);
    EXPECT_EQ(again.pixels, first);
    EXPECT_TRUE(again.logged.empty()) << again.logged.front();
}

// A peer whose picture at any path can be changed, counting the requests it serves.
class CountingPeer {
public:
    std::string url(const std::string& path) const { return server_.url(path); }
    int served() const { return served_; }
    // Requests are answered on the server's thread, so the picture is swapped under the same lock
    // the handler holds while it copies the bytes out.
    void serve(const std::string& sprite) {
        std::lock_guard<std::mutex> lock(mutex_);
        png_ = fileBytes(fs::path(XQ_ASSETS_DIR) / "sprites" / (sprite + ".png"));
    }

private:
    std::mutex mutex_;
    std::string png_ = fileBytes(fs::path(XQ_ASSETS_DIR) / "sprites" / "head5.png");
    std::atomic<int> served_{0};
    // Declared last on purpose: members are built in order and destroyed in reverse, so the server
    // stops before the mutex, picture and counter its handler uses are gone.
    LoopbackServer server_{[this](httplib::Server& s) {
        // Any path gives the same bytes, so images at different addresses have equal sizes and the
        // limits can be reckoned in whole images.
        s.Get(R"(/.*)", [this](const httplib::Request&, httplib::Response& res) {
            ++served_;
            std::lock_guard<std::mutex> lock(mutex_);
            res.set_content(png_, "image/png");
        });
    }};
};

struct Images {
    Driver d;
    explicit Images(const fs::path& userData)
        : d([&] {
              DriverOptions o;
              o.config.assetsDir = XQ_ASSETS_DIR;
              o.config.userDataDir = userData;
              o.temporaryUserData = false;
              return o;
          }()) {}
    RemoteImages& images() { return d.engine().remoteImages(); }
    // Asks for url and runs frames until nothing is loading.
    const RemoteImages::Image* load(const std::string& url) {
        // The first find() starts the load and its result is ignored. The second returns what came
        // of it, null when there is no image to show.
        images().find(url);
        settle();
        return images().find(url);
    }
    void settle() {
        while (images().pending() > 0) {
            std::this_thread::yield();
            d.frames(1);
        }
    }
};

TEST(RemoteImages, PastTheirBoundsTheLeastRecentlyUsedImagesGo) {
    CountingPeer peer;
    TempDir dir;
    Images m(dir.path);
    const RemoteImages::Image* first = m.load(peer.url("/size"));
    ASSERT_TRUE(first);
    // Four bytes a pixel. The sizes are taken now, since the later loads push this first image out
    // and its pointer must not be read after that.
    const size_t one = first->argb.size() * 4;
    const uintmax_t file =
        fs::file_size(RemoteImages::cacheFile(dir.path / "images", peer.url("/size")));
    RemoteImages::Limits limits;
    limits.memoryBytes = one * 5 / 2;     // two held
    limits.diskBytes = file * 7 / 2 + 1;  // three kept, with the one above
    m.images().setLimits(limits);
    // With the bounds at 2.5 images and about 3.5 files, loading /c leaves /b and /c in memory,
    // and /a, /b and /c on disk; /size has gone from both.
    for (const char* path : {"/a", "/b", "/c"}) ASSERT_TRUE(m.load(peer.url(path))) << path;
    EXPECT_LE(m.images().bytes(), limits.memoryBytes);
    EXPECT_EQ(m.images().state(peer.url("/a")), RemoteImages::State::Unknown) << "let go";
    EXPECT_EQ(m.images().state(peer.url("/c")), RemoteImages::State::Ready);
    const auto kept = [&](const char* path) {
        return fs::exists(RemoteImages::cacheFile(dir.path / "images", peer.url(path)));
    };
    EXPECT_FALSE(kept("/size")) << "the least recently used file went";
    EXPECT_TRUE(kept("/a") && kept("/b") && kept("/c"));
    // Asked for again, it comes from disk, and the one least recently asked for goes.
    const int served = peer.served();
    // Memory held /b and /c, so a third image passes the bound and /b, asked for before /c, goes.
    // The unchanged request count shows that /a was read from its file.
    ASSERT_TRUE(m.load(peer.url("/a")));
    EXPECT_EQ(peer.served(), served);
    EXPECT_EQ(m.images().state(peer.url("/b")), RemoteImages::State::Unknown);
    EXPECT_EQ(m.images().state(peer.url("/c")), RemoteImages::State::Ready);
}

TEST(RemoteImages, TheCacheFolderLetsTheLeastRecentlyUsedFilesGo) {
    TempDir dir;
    // Five files of 100 bytes, used in the order 3, 0, 4, 1, 2 (2 the latest).
    const int usedAt[5] = {2, 4, 5, 1, 3};
    for (int i = 0; i < 5; ++i) {
        const fs::path f = dir.path / ("k" + std::to_string(i) + ".img");
        std::ofstream(f) << std::string(100, 'x');
        // The first entry is the access time, the second the modification time, left alone here.
        // The order of use is thus told by access time only.
        const timespec times[2] = {{1'000'000 + usedAt[i], 0}, {0, UTIME_OMIT}};
        ASSERT_EQ(utimensat(AT_FDCWD, f.c_str(), times, 0), 0);
    }
    // At 1000 bytes this file alone is over every bound below, so counting it would already empty
    // the folder in the first case.
    std::ofstream(dir.path / "notes.txt") << std::string(1000, 'y');  // not the cache's
    struct Case {
        uintmax_t bound;
        const char* keep;
        std::set<std::string> left;
    } cases[] = {
        {500, "", {"k0", "k1", "k2", "k3", "k4"}},
        {450, "", {"k0", "k1", "k2", "k4"}},
        {250, "k0", {"k0", "k2"}},  // the one just written stays whatever its time
        {0, "", {}},
    };
    // The cases share the folder, each starting from what the last one left. At 250 there are four
    // files, 400 bytes: k0 is the oldest but kept, so k4 and then k1 go, leaving 200.
    for (auto& c : cases) {
        trimImageCache(dir.path, c.bound,
                       *c.keep ? dir.path / (std::string(c.keep) + ".img") : fs::path());
        std::set<std::string> left;
        for (auto& e : fs::directory_iterator(dir.path))
            if (e.path().extension() == ".img") left.insert(e.path().stem());
        EXPECT_EQ(left, c.left) << c.bound;
    }
    EXPECT_TRUE(fs::exists(dir.path / "notes.txt"));
}

TEST(RemoteImages, AStaleImageIsFetchedAgainWhileTheKeptOneShows) {
    TempDir dir;
    CountingPeer peer;
    const std::string url = peer.url("/head.png");
    std::vector<uint32_t> old;
    {
        Images m(dir.path);
        // Copied, because the image goes with this Images at the end of the block. The next one
        // starts with empty memory and has to read the file.
        old = m.load(url)->argb;
    }
    const fs::path file = RemoteImages::cacheFile(dir.path / "images", url);
    // Eight days old, and the peer has a new picture.
    const timespec times[2] = {{0, UTIME_OMIT}, {time(nullptr) - 8 * 86400, 0}};
    ASSERT_EQ(utimensat(AT_FDCWD, file.c_str(), times, 0), 0);
    peer.serve("head2");
    Images m(dir.path);
    m.images().find(url);
    // Waits for Ready and not for settle(), which would run on until the new picture had replaced
    // the old one.
    while (m.images().state(url) != RemoteImages::State::Ready) {
        std::this_thread::yield();
        m.d.frames(1);
    }
    const uint64_t revision = m.images().revision();
    const RemoteImages::Image* shown = m.images().find(url);
    ASSERT_TRUE(shown);
    EXPECT_EQ(shown->argb, old) << "the kept copy shows while the new one comes";
    EXPECT_EQ(m.images().pending(), 1) << "fetched again";
    m.settle();
    const RemoteImages::Image* fresh = m.images().find(url);
    ASSERT_TRUE(fresh);
    EXPECT_NE(fresh->argb, old);
    EXPECT_EQ(m.images().revision(), revision + 1) << "textures made of the old one are stale";
    EXPECT_EQ(fileBytes(file), fileBytes(fs::path(XQ_ASSETS_DIR) / "sprites" / "head2.png"));
    struct stat st {};
    ASSERT_EQ(stat(file.c_str(), &st), 0);
    EXPECT_GT(st.st_mtim.tv_sec, time(nullptr) - 3600) << "its age starts again";

    // A stale copy whose address no longer answers stays, with one line said.
    const std::string gone = "http://127.0.0.1:1/head.png";
    const fs::path goneFile = RemoteImages::cacheFile(dir.path / "images", gone);
    // Puts a kept copy under an address that was never fetched. The copy is a new file with a new
    // time, so it has to be aged as well.
    fs::copy_file(file, goneFile);
    ASSERT_EQ(utimensat(AT_FDCWD, goneFile.c_str(), times, 0), 0);
    std::vector<std::string> logged;
    setLogSink([&](LogLevel, const std::string& l) { logged.push_back(l); });
    const RemoteImages::Image* kept = m.load(gone);
    // The second find() inside load() may start a fetch of its own; it has to end while the sink
    // is still in place.
    m.settle();
    setLogSink({});
    ASSERT_TRUE(kept);
    EXPECT_EQ(kept->argb, fresh->argb);
    ASSERT_EQ(logged.size(), 1u);
    EXPECT_NE(logged[0].find("the kept copy stays"), std::string::npos) << logged[0];
    EXPECT_EQ(m.images().state(gone), RemoteImages::State::Ready);
}

TEST(RemoteImages, OnlyHttpAddressesAreRemote) {
    struct Case {
        const char* name;
        bool remote;
    } cases[] = {{"https://a.b/c.png", true},   {"http://a/b", true}, {"head1", false},
                 {"file:///etc/passwd", false}, {"ftp://a/b", false}, {"", false}};
    // The scheme decides, so file and ftp addresses are turned down just like a plain sprite name.
    for (auto& c : cases) EXPECT_EQ(RemoteImages::isAddress(c.name), c.remote) << c.name;
}

}  // namespace
}  // namespace xqtest
