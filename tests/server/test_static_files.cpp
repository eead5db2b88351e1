// The web build served from the server's own origin: what a browser gets for each path, with
// the headers a cross-origin-isolated page needs, and nothing outside the build's folder.

#include <gtest/gtest.h>

#include <fstream>

#include "server/static_files.h"
#include "tests/server/server_process.h"

using namespace xqtest;
using xqs::Request;
using xqs::StaticFiles;

namespace {

void write(const std::filesystem::path& file, const std::string& text) {
    std::filesystem::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary) << text;
}

std::string header(const xqs::Reply& r, const std::string& name) {
    for (const auto& [n, v] : r.headers)
        if (n == name) return v;
    return "";
}

Request get(const std::string& path, std::string gzip = "") {
    Request req;
    req.method = "GET";
    req.path = path;
    if (!gzip.empty()) req.headers["accept-encoding"] = gzip;
    return req;
}

class WebFolder : public ::testing::Test {
protected:
    void SetUp() override {
        write(dir_.file("build/index.html"), "<html>page</html>");
        write(dir_.file("build/xiangqi.wasm"), "wasm");
        write(dir_.file("build/xiangqi.wasm.gz"), "packed");
        write(dir_.file("build/xiangqi.wasm.br"), "brotli");
        write(dir_.file("build/assets/a_b-1.data"), "data");
        write(dir_.file("build/.hidden"), "no");
        write(dir_.file("secret.txt"), "outside");
    }
    TempDir dir_{"xq-web"};
    std::filesystem::path root() const { return dir_.file("build"); }
};

TEST_F(WebFolder, AnswersEachFileWithItsTypeAndTheIsolationHeaders) {
    StaticFiles web(root());
    struct Case {
        std::string path, accept, body, type, encoding;
    } cases[] = {
        {"/", "", "<html>page</html>", "text/html; charset=utf-8", ""},
        {"/index.html", "gzip, deflate", "<html>page</html>", "text/html; charset=utf-8", ""},
        {"/xiangqi.wasm", "", "wasm", "application/wasm", ""},
        {"/xiangqi.wasm", "gzip, deflate", "packed", "application/wasm", "gzip"},
        {"/xiangqi.wasm", "gzip, deflate, br", "brotli", "application/wasm", "br"},
        {"/xiangqi.wasm", "br;q=0, gzip", "packed", "application/wasm", "gzip"},
        {"/xiangqi.wasm", "deflate, gzip;q=0", "wasm", "application/wasm", ""},
        {"/assets/a_b-1.data", "gzip", "data", "application/octet-stream", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path + " with " + c.accept);
        auto r = web.serve(get(c.path, c.accept));
        ASSERT_TRUE(r);
        EXPECT_EQ(r->status, 200);
        EXPECT_EQ(r->body, c.body);
        EXPECT_EQ(r->contentType, c.type);
        EXPECT_EQ(header(*r, "Content-Encoding"), c.encoding);
        EXPECT_EQ(header(*r, "Cross-Origin-Opener-Policy"), "same-origin");
        EXPECT_EQ(header(*r, "Cross-Origin-Embedder-Policy"), "require-corp");
        EXPECT_EQ(header(*r, "Cache-Control"), "no-cache");
        EXPECT_EQ(header(*r, "Vary"), "Accept-Encoding");
        EXPECT_FALSE(header(*r, "ETag").empty());
    }
}

TEST_F(WebFolder, NamesNoFileOutsideTheBuildNorAHiddenOne) {
    StaticFiles web(root());
    for (std::string path :
         {"/../secret.txt", "/assets/../../secret.txt", "/.hidden", "/missing", "/assets",
          "/assets/", "//etc/passwd", "/%2e%2e/secret.txt", "/index.html%00", "relative", ""}) {
        SCOPED_TRACE(path);
        EXPECT_FALSE(web.serve(get(path)));
    }
}

TEST_F(WebFolder, ACopyTheBrowserHasIsRevalidatedAndAChangedFileIsSentAgain) {
    StaticFiles web(root());
    auto first = web.serve(get("/xiangqi.wasm", "gzip"));
    ASSERT_TRUE(first);
    Request again = get("/xiangqi.wasm", "gzip");
    again.headers["if-none-match"] = header(*first, "ETag");
    auto same = web.serve(again);
    ASSERT_TRUE(same);
    EXPECT_EQ(same->status, 304);
    EXPECT_EQ(same->body, "");
    // The plain file is another copy: its tag differs from the packed one's.
    again.headers.erase("accept-encoding");
    EXPECT_EQ(web.serve(again)->status, 200);
    write(dir_.file("build/xiangqi.wasm.gz"), "packed again");
    again.headers["accept-encoding"] = "gzip";
    auto changed = web.serve(again);
    EXPECT_EQ(changed->status, 200);
    EXPECT_EQ(changed->body, "packed again");
}

TEST_F(WebFolder, OnlyGetReadsAFile) {
    StaticFiles web(root());
    Request post = get("/index.html");
    post.method = "POST";
    auto r = web.serve(post);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->status, 405);
    EXPECT_EQ(r->body, "");
}

TEST(WebFolderMissing, IsRefusedAtStart) {
    EXPECT_THROW(StaticFiles("/nonexistent/xq-web"), std::runtime_error);
}

// The server with --web: the page and the game's endpoints from one origin, the headers on the
// wire, and the game's refusals still JSON.
TEST_F(WebFolder, TheServerServesTheBuildBesideTheGame) {
    TestDatabase db(dir_);
    ServerProcess server(db, {"--web", root().string()});
    httplib::Client cli = server.client();
    auto page = cli.Get("/");
    ASSERT_TRUE(page);
    EXPECT_EQ(page->status, 200);
    EXPECT_EQ(page->body, "<html>page</html>");
    EXPECT_EQ(page->get_header_value("Cross-Origin-Embedder-Policy"), "require-corp");
    EXPECT_EQ(page->get_header_value("Content-Type"), "text/html; charset=utf-8");
    cli.set_decompress(false);  // the fixture's packed file is no real gzip stream
    auto wasm = cli.Get("/xiangqi.wasm", {{"Accept-Encoding", "gzip"}});
    ASSERT_TRUE(wasm);
    EXPECT_EQ(wasm->get_header_value("Content-Encoding"), "gzip");
    EXPECT_EQ(wasm->get_header_value("Content-Length"), "6");
    Accounts accounts(cli);
    EXPECT_EQ(accounts.post("/chess/regedit", {{"uid", "browser"}}).body["result"], "ok");
    Answer missing = xqtest::get(cli, "/../secret.txt", {});
    EXPECT_EQ(missing.status, 404);
    EXPECT_TRUE(missing.body.contains("result"));
    Answer posted = xqtest::post(cli, "/index.html", {});
    EXPECT_EQ(posted.status, 405);
}

}  // namespace
