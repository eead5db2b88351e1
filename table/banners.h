// The two player banners of the table and the line above them: the stake of a match or the
// title of an endgame level; the turn indicators spin under each banner.
#pragma once

#include "engine/engine.h"

namespace xq {

// Fills the banners of the table panel's node for the game Exchange describes.
void ShowBanners(Node* panel);
// The player's banner: a newcomer's head and rank.
void ShowPlayerBanner(Node* panel);

}  // namespace xq
