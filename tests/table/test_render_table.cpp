// The table drawn offscreen: the ready screen, a tray with its count badge, the results dialog
// and the summary view, saved under the build folder and checked for unknown sprites.
#include <filesystem>

#include "account/constant_value.h"
#include "engine/sdl_renderer.h"
#include "tests/table/table_fixture.h"

namespace xqtest {
using namespace xq;
namespace {

namespace fs = std::filesystem;

class RenderTable : public TableTest {
protected:
    void SetUp() override {
        TableTest::SetUp();
        beforeScene = [this](Engine& e) {
            auto r = std::make_unique<SdlRenderer>(e);
            renderer = r.get();
            e.setRenderer(std::move(r));
        };
    }
    // The player's banner as a registered player sees it.
    void namePlayer() {
        game->user().entity.user.nickname = "棋友d618";
        game->user().entity.user.dou1 = 2000;
        game->onShowPlayer();
    }
    void shot(const std::string& name) {
        ASSERT_TRUE(d->screenshot(dir / name)) << name;
        EXPECT_EQ(renderer->placeholderCount(), 0u) << name;
    }
    fs::path dir = fs::path(XQ_BUILD_DIR) / "screenshots";
    SdlRenderer* renderer = nullptr;
};

TEST_F(RenderTable, TheReadyScreenAndTheResultsDialog) {
    waitForReady = false;
    open(0);
    namePlayer();
    ASSERT_TRUE(d->runUntil(
        [&] { return game->isDone() || d->find("PanelReady/Content/timeleft")->activeSelf(); }, 3));
    d->advance(1.2);
    shot("table_ready.png");
    ASSERT_TRUE(d->runUntil([&] { return !d->find("PanelReady") && !d->find("redmove"); }, 10));
    ex().Num = 500;
    game->onDefeat("红方认输");
    ASSERT_TRUE(d->runUntil([&] { return d->find("PanelDone") != nullptr; }, 2));
    d->advance(0.5);
    shot("table_results.png");
}

TEST_F(RenderTable, ATrayWithABadgeAndTheSummary) {
    open(114);
    namePlayer();
    game->user().SaveGameTool(ConstantValue::GAME_RETRY, 3, ex().CanJuNum);
    game->onShowTools();
    // A chariot takes one soldier, then the other, wherever black left it: two of a kind in
    // the tray carry a badge.
    auto takeASoldier = [&] {
        for (int x = 0; x < XQ::maxX; ++x)
            for (int y = 0; y < XQ::maxY; ++y) {
                const XQ::ChessInfo& c = game->model().at({x, y});
                if (c.color != XQ::Player::BLACK || c.name != XQ::ChessName::BING) continue;
                for (int fx = 0; fx < XQ::maxX; ++fx)
                    for (int fy = 0; fy < XQ::maxY; ++fy) {
                        const XQ::ChessInfo& r = game->model().at({fx, fy});
                        if (r.color == XQ::Player::RED && r.name == XQ::ChessName::CHE &&
                            game->model().check({{fx, fy}, {x, y}}) == GameModel::Refusal::None) {
                            move(fx, fy, x, y);
                            return true;
                        }
                    }
            }
        return false;
    };
    for (int i = 0; i < 2; ++i) {
        ASSERT_TRUE(takeASoldier()) << "soldier " << i;
        ASSERT_TRUE(playUntil([&] { return playerToMove() || game->isDone(); }));
    }
    EXPECT_NE(d->find("game/content/dead/black_nums/" +
                      std::to_string(static_cast<int>(XQ::ChessName::BING))),
              nullptr)
        << "the badge";
    d->advance(0.5);
    shot("table_tray.png");
    game->onWin("红方胜");
    ASSERT_TRUE(d->runUntil([&] { return d->find("game/content/players/bg")->activeSelf(); }, 3));
    d->advance(0.5);
    shot("table_summary.png");
}

}  // namespace
}  // namespace xqtest
