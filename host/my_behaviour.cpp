#include "host/my_behaviour.h"

namespace xq {

bool MyBehaviour::InvokeNativeControlAsync(const std::string& method, Callback act,
                                           const Args& args) {
    if (list.insert(method).second) NativeControl::list.add(method, this, std::move(act));
    return NativeControl::SafeCall(method, args);
}

}  // namespace xq
