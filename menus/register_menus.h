// The menus' behaviours and scenes, registered once by the app.
#pragma once

namespace xq {

class Engine;

void registerMenus(Engine& engine);

}  // namespace xq
