// The frame around the board: the two player banners and the line above them (the stake of a
// match or the title of an endgame level), the spinning turn indicators, the result line and
// the room left for ads.
#pragma once

#include <string>

#include "engine/engine.h"

namespace xq {

// Fills the banners of the table panel's node for the game Exchange describes.
void ShowBanners(Node* panel);
// The player's banner: a newcomer's head and rank.
void ShowPlayerBanner(Node* panel);
// Shows the turn indicator of the side to move.
void ShowTurn(Node* panel, bool computerToMove);
// Moves "rejoin" up on screens no taller than 16:9.
void MakeRoomForAds(Engine& engine, Node* panel);

}  // namespace xq
