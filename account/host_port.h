// The few native-host calls the account makes, behind a narrow interface so that the account
// does not depend on the host bridge. AbsentHost answers "absent" to everything, as a phone
// without its host would.
#pragma once

#include <functional>
#include <optional>
#include <string>

namespace xq {

class HostPort {
public:
    virtual ~HostPort() = default;
    // Analytics user id; absent or empty when the host has none.
    virtual std::optional<std::string> GetOspreyUID() = 0;
    // Device user id of the iOS host.
    virtual std::optional<std::string> GetUID() = 0;
    // Asks the host for a login code with the app id; answer gets the code ("" = failed),
    // later, on the main thread.
    virtual void Login(const std::string& appId, std::function<void(std::string)> answer) = 0;
};

class AbsentHost : public HostPort {
public:
    std::optional<std::string> GetOspreyUID() override { return std::nullopt; }
    std::optional<std::string> GetUID() override { return std::nullopt; }
    void Login(const std::string&, std::function<void(std::string)> answer) override {
        if (answer) answer("");
    }
};

}  // namespace xq
