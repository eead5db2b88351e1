/*
 * Builds a leaderboard from a fixed table and the player's own record, with no request to a
 * server. Once the opening animation is done, onStart finds the player's place from their beans,
 * clones the own row twenty times into the scroll list, and puts the player in the row of that
 * place. The own row is filled and coloured last, so that the clones keep the template's look.
 * Finally the scroll area grows with the screen's height.
 */
#include "menus/panel_toplist.h"

#include <nlohmann/json.hpp>

#include "engine/scroll_area.h"
#include "menus/menu_player.h"
#include "shell/app_context.h"
#include "shell/layout.h"

namespace xq {

namespace {
constexpr float kRowSpacing = 1.7f;
constexpr int kMedals = 3;

void setText(Node* row, const char* child, const std::string& value) {
    if (Node* n = row->find(child)) n->setTextValue(value);
}

void setSprite(Node* row, const char* child, const std::string& sprite) {
    if (Node* n = row->find(child)) n->setSpriteName(sprite);
}

// The text is copied, recoloured and set back whole, which keeps its other properties. A child
// without a text is left alone.
void setTextColour(Node* row, const char* child, Colour colour) {
    Node* n = row->find(child);
    if (!n || !n->text()) return;
    Text t = *n->text();
    t.colour = colour;
    n->setText(t);
}
}  // namespace

// Drawn once from two subtractive generators seeded 20221104 and 20221105: each fortune a
// little below the one before, from 900; titles 4 to 7.
const std::array<PanelToplist::Row, PanelToplist::kRows> PanelToplist::kBoard = {{
    {886, 7}, {869, 5}, {861, 5}, {846, 5}, {832, 7}, {831, 7}, {830, 5},
    {828, 5}, {812, 5}, {803, 7}, {801, 6}, {790, 4}, {789, 6}, {776, 7},
    {773, 6}, {753, 6}, {739, 7}, {736, 5}, {731, 7}, {721, 7},
}};

// Relies on kBoard falling from row to row. 7,400,000 beans miss row 16 (7,530,000) and reach row
// 17 (7,390,000), so the place is 17; an equal fortune counts as reached, and anything below
// 7,210,000 gives 21.
int PanelToplist::Place(int dou) {
    for (int i = 0; i < kRows; ++i)
        if (static_cast<long long>(dou) >= kBoard[i].fortune * 10000LL) return i + 1;
    return kRows + 1;
}

// A colour needs at least three numbers, and a missing fourth means opaque; otherwise the default
// stays.
void PanelToplist::configure(const Props& props) {
    PanelBase::configure(props);
    if (Node* h = props.getNode("HeadInstantiate")) HeadInstantiate = h;
    if (props.has("color")) {
        const auto& c = props.json()["color"];
        if (c.is_array() && c.size() >= 3)
            color = {c[0].get<float>(), c[1].get<float>(), c[2].get<float>(),
                     c.size() > 3 ? c[3].get<float>() : 1.0f};
    }
}

void PanelToplist::handlers(HandlerTable& t) {
    t.on("onButtonBack", this, &PanelToplist::onButtonBack);
}

void PanelToplist::onButtonBack(Node*) {
    context().audio.playButton(0);
    engine()->loadScene(context().sceneNames.HOME);
}

// Places 1-3 wear a medal instead of the number.
void PanelToplist::showMedal(Node* row, int place) {
    Node* rank = row->find("rank");
    Node* pic = row->find("rankPic");
    bool medal = place >= 1 && place <= kMedals;
    if (rank) rank->setActive(!medal);
    if (pic) pic->setActive(medal);
    if (medal && pic) pic->setSpriteName("toplist_" + std::to_string(place));
}

void PanelToplist::showPlayer(Node* row, const UserEntity::User& me) {
    setSprite(row, "title", Exchange::GetPlayerRank(me.win));
    setText(row, "num", Exchange::GetDouSimple(me.dou1));
    setText(row, "name", me.nickname);
    ShowAvatar(row->find("icon"), me.headimgurl);
}

void PanelToplist::onStart(bool isAnimationDone) {
    // The rows are built on the call after the animation, unlike PanelSpin, which does its work on
    // the one before.
    if (!isAnimationDone) return;
    const float only = UIadaptation::getOnly(engine()->screen());
    // Step 1. The background and the back button.
    if (Node* bg = node()->find("bg")) bg->setScale({1, only, 1});
    SetSafeArea(node()->find("buttonBack"));
    Node* head = HeadInstantiate.get();
    Node* list = node()->find("scroll/content");
    // Without the own row or the list the scene keeps just its background and back button.
    if (!head || !list) return;
    const UserEntity::User& me = record().entity.user;
    const int place = Place(me.dou1);
    // Step 2. The twenty rows, cloned from the live own row before it shows the player.
    const float y0 = head->position().y;
    for (int i = 1; i <= kRows; ++i) {
        Node* row = head->clone(list);
        row->setName(std::to_string(i));
        row->setSpriteName("toplist_bg2");
        // Places count from 1, the table from 0.
        const Row& r = kBoard[i - 1];
        // Step 3. The player takes the row of their place; the rest keep theirs.
        if (i == place) {
            // The player replaces the computer player of this place; the rows below don't move
            // down.
            showPlayer(row, me);
        } else {
            ShowAvatar(row->find("icon"), std::to_string(i));
            setText(row, "name", Exchange::GetPlayerName(i));
            setSprite(row, "title", "rank" + std::to_string(r.title));
            setText(row, "num", std::to_string(r.fortune) + "万");
        }
        setText(row, "rank", std::to_string(i));
        showMedal(row, i);
        // Rows hang below the own row's height: row 1 at y0 - 1.7, row 20 at y0 - 34.
        row->setPosition({0, y0 - kRowSpacing * i, 0});
    }
    // Step 4. The player's own row.
    if (place <= kMedals) {
        // A medal hides the number, so no rank text is needed here. At place 21 neither branch
        // runs and the rank keeps what the template shows.
        showMedal(head, place);
    } else if (place <= kRows) {
        showMedal(head, place);
        setText(head, "rank", std::to_string(place));
    }
    showPlayer(head, me);
    for (const char* t : {"name", "num", "rank"}) setTextColour(head, t, color);
    // Step 5. A taller screen shows more of the list.
    if (Node* scroll = node()->find("scroll"))
        if (auto* area = scroll->getBehaviour<ScrollArea>()) {
            float extra = (only - 1) * 15;
            // Read before it is changed, so that the view and the node's size grow from the same
            // length. With only = 1.2 both gain 3 units, the size converted to pixels.
            float view = area->viewLength();
            area->setViewLength(view + extra);
            Vec2 size = scroll->size();
            scroll->setSize({size.x, (view + extra) * kPixelsPerUnit});
        }
    SetSafeArea(Content.get());
}

}  // namespace xq
