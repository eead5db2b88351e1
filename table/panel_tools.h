// PanelTools: the tools offer the selection screens open before a game. One rewarded video
// grants a hint and one or two undos for the pool of the argument "CanJuNum" (0 matches, above
// 0 endgames); a pool already full is not offered. Reports DESTROY without payload on close.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "shell/panel_base.h"
#include "table/table_options.h"

namespace xq {

class UserInfo;

class PanelTools : public PanelBase {
public:
    std::shared_ptr<TableOptions> options = std::make_shared<TableOptions>();

    NodeRef buttonFree_video;
    NodeRef loading;
    bool isFree = false;
    int hint = 0;
    int retry = 0;

    void onStart(bool isAnimationDone) override;
    void onKeyCodeBack() override;
    void handlers(HandlerTable& t) override;

    void onButtonFree(Node* item);
    void onFree();
    void onButtonClose(Node* item);
    void onButtonClosePop(Node* item);

    // The pool the offer is for.
    int canju() const { return canju_; }

private:
    UserInfo& user();
    void offer(const char* shown, const char* hidden, int count, const char* label);

    int canju_ = 1;
};

}  // namespace xq
