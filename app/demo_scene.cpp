/*
 * Wires the demo scene: named events reach PanelDemo through the handler table, taps on board
 * cells are written into the status text, and the dialog is shown or hidden from its buttons or
 * the keyboard. The status and dialog nodes are looked up by name on each use, and a step whose
 * node is not found is skipped.
 */
#include "app/demo_scene.h"

namespace xq {

void PanelDemo::update(double) {
    Input& in = engine()->input();
    if (!in.pressed(Key::Back) && !in.pressed(Key::A)) return;
    Node* dialog = node()->find("dialog");
    showDialog(dialog && !dialog->activeSelf());
}

void PanelDemo::handlers(HandlerTable& t) {
    t.on("onCell", this, &PanelDemo::onCell);
    t.on("onSure", this, &PanelDemo::onSure);
    t.on("onClose", this, &PanelDemo::onClose);
}

void PanelDemo::onCell(Node* cell) {
    // Cell names are "c<file><rank>".
    const std::string& n = cell->name();
    // A cell named "c47" writes "点 4,7"; a name of another length only plays the sound.
    if (Node* status = node()->find("status"); status && n.size() == 3)
        status->setTextValue(std::string("点 ") + n[1] + "," + n[2]);
    engine()->audio().playOneShot("select");
}

void PanelDemo::onSure(Node*) {
    engine()->audio().playOneShot("button");
    showDialog(false);
}

void PanelDemo::onClose(Node*) {
    engine()->audio().playOneShot("button");
    showDialog(false);
}

void PanelDemo::showDialog(bool show) {
    if (Node* dialog = node()->find("dialog")) dialog->setActive(show);
}

void registerDemoScene(Engine& engine) {
    engine.behaviours().add<PanelDemo>("PanelDemo");
    engine.scenes().add("demo", "demo");
}

}  // namespace xq
