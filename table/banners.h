// The frame around the board: the two player banners and the line above them (the stake of a
// match or the title of an endgame level), the spinning turn indicators, the result line and
// the room left for ads.
#pragma once

#include <string>

#include "account/user_entity.h"
#include "engine/engine.h"
#include "host/ad_controller.h"
#include "shell/exchange.h"

namespace xq {

// Fills the banners of the table panel's node for the game game describes; editorLevel: the
// level the editor saved is played, titled as such.
void ShowBanners(Node* panel, const Exchange& game, bool editorLevel = false);
// The player's banner from the player record: head, rank, name and balance, the background
// fitted to the texts as rendered.
void ShowPlayerBanner(Node* panel, const UserEntity::User& me);
// Shows the turn indicator of the side to move.
void ShowTurn(Node* panel, bool computerToMove);
// On screens no taller than 16:9: closes the native ad, shows the banner, and moves "rejoin"
// and "quit" up above it.
void MakeRoomForAds(Engine& engine, Node* panel, AdController* ads);

}  // namespace xq
