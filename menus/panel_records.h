// PanelRecords: 棋谱, the player's finished levels and matches (shell/game_records.h), newest
// first, one row each with its title, date, result and length. A tap on a row replays it in the
// replay scene; 导出 writes it as text to the user data folder ("records/") and puts it on the
// clipboard.
#pragma once

#include <filesystem>
#include <vector>

#include "shell/game_records.h"
#include "shell/panel_base.h"

namespace xq {

class PanelRecords : public PanelBase {
public:
    void onStart(bool isAnimationDone) override;
    void onKeyCodeBack() override { onButtonClose(nullptr); }
    void handlers(HandlerTable& t) override;

    void onButtonClose(Node* item);
    // A row: its record in the replay scene.
    void onButtonRecord(Node* item);
    // A row's 导出.
    void onButtonExport(Node* item);

    // Where an export of r is written.
    std::filesystem::path exportPath(const GameRecord& r) const;

private:
    const GameRecord* recordOf(Node* item) const;
    std::vector<GameRecord> records_;
};

}  // namespace xq
