#include "menus/register_menus.h"

#include "engine/engine.h"

namespace xq {

void registerMenus(Engine& engine) {
    (void)engine;
}

}  // namespace xq
