/*
 * Lists the saved games and lets each be replayed or exported. onStart loads the records and
 * clones one row per record, naming it with the record's index. That name is the only link back:
 * recordOf uses it to turn a tapped node into its record. onButtonRecord then passes the game on
 * through Exchange, and onButtonExport writes it to disk and to the clipboard.
 */
#include "menus/panel_records.h"

#include <fstream>

#include "engine/log.h"
#include "engine/scroll_area.h"
#include "shell/app_context.h"

namespace xq {

namespace {
constexpr float kRowSpacing = 1.8f;
}  // namespace

void PanelRecords::handlers(HandlerTable& t) {
    t.on("onButtonClose", this, &PanelRecords::onButtonClose);
    t.on("onButtonRecord", this, &PanelRecords::onButtonRecord);
    t.on("onButtonExport", this, &PanelRecords::onButtonExport);
}

void PanelRecords::onStart(bool isAnimationDone) {
    if (!isAnimationDone) return;
    records_ = LoadRecords(context().store());
    Node* list = node()->find("content/scroll/content");
    Node* prototype = list ? list->find("row") : nullptr;
    if (Node* empty = node()->find("content/empty")) empty->setActive(records_.empty());
    if (!prototype) return;
    // The template row stays hidden; each clone is switched on by itself.
    prototype->setActive(false);
    const float y0 = prototype->position().y;
    for (size_t i = 0; i < records_.size(); ++i) {
        const GameRecord& r = records_[i];
        Node* row = prototype->clone(list);
        row->setName(std::to_string(i));
        row->setActive(true);
        // Rows go down from the template's place: the third one, index 2, sits 2 × 1.8 = 3.6 below
        // it.
        row->setPosition({0, y0 - kRowSpacing * static_cast<float>(i), 0});
        if (Node* n = row->find("title")) n->setTextValue(RecordTitle(r));
        if (Node* n = row->find("info"))
            n->setTextValue(r.date.substr(0, 16) + "  " + r.result + "  共" +
                            std::to_string(r.chinese.size()) + "步");
    }
    if (auto* area = node()->find("content/scroll")->getBehaviour<ScrollArea>())
        area->setContentLength(kRowSpacing * static_cast<float>(records_.size()) + 0.4f);
}

// Climbs from the tapped node until a name consists of digits alone: "4" gives records_[4], or
// null if the list is shorter. The pointer leads into records_ and holds only until that vector
// changes.
const GameRecord* PanelRecords::recordOf(Node* item) const {
    // The row is the item or its parent (the 导出 button).
    for (Node* n = item; n; n = n->parent()) {
        const std::string& name = n->name();
        if (!name.empty() && name.find_first_not_of("0123456789") == std::string::npos) {
            size_t i = std::stoul(name);
            return i < records_.size() ? &records_[i] : nullptr;
        }
    }
    return nullptr;
}

void PanelRecords::onButtonClose(Node*) {
    context().audio.playButton(0);
    SetDestroy();
}

void PanelRecords::onButtonRecord(Node* item) {
    const GameRecord* r = recordOf(item);
    if (!r) return;
    context().audio.playButton(0);
    Exchange& x = context().exchange;
    x.ReplayTitle = RecordTitle(*r) + "  " + r->result;
    x.ReplayStart = r->start;
    x.ReplaySteps = r->steps;
    engine()->loadScene("editor_steps");
}

std::filesystem::path PanelRecords::exportPath(const GameRecord& r) const {
    return engine()->config().userDataDir / "records" / ExportFileName(r);
}

void PanelRecords::onButtonExport(Node* item) {
    const GameRecord* r = recordOf(item);
    if (!r) return;
    context().audio.playButton(0);
    const std::string text = ExportText(*r);
    const std::filesystem::path file = exportPath(*r);
    std::error_code ec;
    std::filesystem::create_directories(file.parent_path(), ec);
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out << text;
    // Closing flushes the last bytes, so a failed write shows in the stream state tested below.
    out.close();
    // Copied before the file result is checked, so a failed save can still leave the text on the
    // clipboard, and the toast tells the cases apart.
    const bool copied = engine()->clipboard().setText(text);
    App& app = context().instance.App();
    if (ec || !out) {
        logError("records: cannot write " + file.string());
        app.OpenToast(copied ? "保存失败，棋谱已复制" : "导出失败");
        return;
    }
    app.OpenToast(copied ? "棋谱已保存并复制" : "棋谱已保存");
}

}  // namespace xq
