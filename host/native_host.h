// The native host behind the bridge: methods called by name with text arguments, answered at
// once with a value or later through the receiver object's callbacks. A phone build puts the
// platform's host here; on this machine DesktopHost answers.
#pragma once

#include <string>
#include <variant>
#include <vector>

namespace xq {

// What a host method returns at once: nothing, a bool or a text.
using HostValue = std::variant<std::monostate, bool, std::string>;

class NativeHost {
public:
    virtual ~NativeHost() = default;
    // Calls method; bool arguments are passed as "true" / "false". Methods that answer later
    // send a message named after their callback ("onChangeVideoState") with a std::string to
    // the receiver node named by the "Init" call.
    virtual HostValue call(const std::string& method, const std::vector<std::string>& args) = 0;
};

}  // namespace xq
