#include "menus/register_menus.h"

#include "engine/engine.h"
#include "menus/panel_home.h"

namespace xq {

void registerMenus(Engine& engine) {
    registerHome(engine);
}

}  // namespace xq
