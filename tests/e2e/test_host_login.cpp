// The account logs in through the desktop host against the real game server, whose identity
// provider checks the host's code with the key file both share; and the account's record
// answers restore the ad switches through the host session.
#include <gtest/gtest.h>

#include <fstream>

#include "engine/settings.h"
#include "host/host_session.h"
#include "host/native_control.h"
#include "tests/account/account_fixture.h"
#include "tests/server/server_process.h"

namespace xqtest {
using namespace xq;
namespace {

// The fixture writes one key file that the server is given as an option and the host as a setting.
// A test picks the host's key through startHost, which attaches a session to user_, and then runs
// login(), so only the key differs between the refused and the accepted attempt.
class HostLoginAgainstServer : public AccountTest {
protected:
    HostLoginAgainstServer() { std::ofstream(keyFile_) << "e2e-login-key\n"; }
    ~HostLoginAgainstServer() override { session_.reset(); }
    void startHost(const std::string& keyFile) {
        Settings settings;
        settings.set("login_key_file", keyFile);
        settings.set("host_login_unionid", "wx-e2e-7");
        settings.set("host_login_nickname", "桌面棋手");
        session_ = std::make_unique<HostSession>(driver_.engine(), settings, Platform::ANDROID);
        session_->attach(*user_);
    }
    // Returns false both for a refusal and when no answer comes while pumping. The listener lives
    // for one attempt only.
    bool login() {
        std::optional<bool> got;
        Node* listener = owner("listener");
        user_->Login(listener, [&got](bool v) { got = v; });
        pumpUntil([&] { return got.has_value(); });
        listener->destroy();
        return got.value_or(false);
    }

    xqtest::TempDir dir_;
    std::string keyFile_ = dir_.file("login.key");
    std::unique_ptr<HostSession> session_;
};

TEST_F(HostLoginAgainstServer, TheHostsCodeLogsInWithTheSharedKeyOnly) {
    xqtest::ServerProcess server(dir_.file("server.sqlite"), {"--login-key-file", keyFile_});
    user_->setServerUrl("http://127.0.0.1:" + std::to_string(server.port()));

    std::string otherKey = dir_.file("other.key");
    std::ofstream(otherKey) << "not the server's key\n";
    startHost(otherKey);
    EXPECT_FALSE(login()) << "a code signed with another key is refused";
    EXPECT_TRUE(user_->entity.user.unionid.empty());

    // Assigning in startHost would build the second session while the first still exists, so the
    // first is dropped beforehand.
    session_.reset();
    startHost(keyFile_);
    AdController* ads = session_->ads();
    ASSERT_TRUE(ads->LoadJson(
        R"({"video": "1|0|0|0|0|0", "fullvideo": "1|60", "inter": "0", "splash": "0"})"));
    // LoadJson has just set the switches. Without clearing them here, the check after Logout could
    // pass on those values instead of restored ones.
    ads->ClearADS();
    ASSERT_TRUE(login());
    EXPECT_EQ(user_->entity.user.unionid, "wx-e2e-7");
    EXPECT_EQ(user_->entity.user.nickname, "桌面棋手");
    EXPECT_TRUE(user_->IsLogin());

    user_->Logout();
    EXPECT_TRUE(ads->IsShowVideo && ads->IsShowFullVideo) << "log-out restores the switches";
}

}  // namespace
}  // namespace xqtest
