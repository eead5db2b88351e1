/*
 * Builds the context's services in dependency order and attaches the context to its engine on
 * first lookup.
 */
#include "shell/app_context.h"

#include "host/host_session.h"

namespace xq {

AppContext::AppContext(Engine& engine)
    : engine_(engine), instance(engine), locker(engine), audio(engine, instance.App()) {}

// Defined here because destroying session needs the complete HostSession type.
AppContext::~AppContext() = default;

AdController* AppContext::ads() const {
    return session ? session->ads() : nullptr;
}

AppContext& AppContext::of(Engine& engine) {
    if (auto* ctx = dynamic_cast<AppContext*>(engine.context())) return *ctx;
    auto ctx = std::make_unique<AppContext>(engine);
    // Taken before the move below empties ctx.
    AppContext& ref = *ctx;
    engine.setContext(std::move(ctx));
    return ref;
}

}  // namespace xq
