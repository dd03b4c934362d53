// The register, top-up and password windows against the real back end on loopback: every reply
// word the back end gives reaches the user as its message, a changed password is the one the
// next login takes, and a server that never answers gives the failure text and leaves the window
// usable.
#include <gtest/gtest.h>

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <memory>

#include "app/application.h"
#include "app/form2.h"
#include "app/form3.h"
#include "app/form4.h"
#include "app/frmlogin.h"
#include "backend_fixture.h"
#include "platform/linux/curl_http.h"
#include "platform/linux/iconv/iconv_codec.h"
#include "programs/common/simulated_platform.h"
#include "sim/sim_host.h"
#include "sim/virtual_event_loop.h"
#include "wire/transforms.h"

namespace qor::test {
namespace {

// A loopback port that takes connections into its backlog and never says a word.
class SilentServer {
public:
    SilentServer() {
        fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        if (fd_ >= 0 && ::bind(fd_, reinterpret_cast<sockaddr*>(&address), length) == 0 &&
            ::listen(fd_, 8) == 0 &&
            ::getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &length) == 0) {
            port_ = ntohs(address.sin_port);
        }
    }
    ~SilentServer() {
        if (fd_ >= 0) {
            ::close(fd_);
        }
    }
    int port() const { return port_; }

private:
    int fd_ = -1;
    int port_ = 0;
};

class AccountWindowsIntegrationTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(backend.ready()) << backend.error(); }

    Application& app() {
        if (!app_) {
            app_ = std::make_unique<Application>(
                simulated_platform(host, loop, host.toolkit, HttpServices{transport, codec},
                                   backend.deployment(), traditional),
                u"/nonexistent/");
            app_->title = kProductTitle.zh;
        }
        return *app_;
    }

    // The one message the last submission showed.
    text reply_message() {
        auto& shown = host.toolkit.messages;
        text out = shown.size() == 1 ? shown[0].message : u"<not one message>";
        shown.clear();
        return out;
    }

    text register_as(const char16_t* user, const char16_t* password) {
        TForm2 w(app());
        w.FormShow();
        w.UserID.user_edit(user);
        w.Upassword.user_edit(password);
        w.Upassword2.user_edit(password);
        w.Email_Address.user_edit(u"someone@example.org");
        w.sButton1.click();
        return reply_message();
    }

    text top_up(const char16_t* user, const char16_t* password, const char16_t* card,
                const char16_t* card_password) {
        TForm3 w(app());
        w.FormShow();
        w.UserID.user_edit(user);
        w.Upassword.user_edit(password);
        w.mycardid.user_edit(card);
        w.mycardpass.user_edit(card_password);
        w.sButton1.click();
        return reply_message();
    }

    text change_password(const char16_t* user, const char16_t* old_password,
                         const char16_t* new_password) {
        TForm4 w(app());
        w.FormShow();
        w.UserID.user_edit(user);
        w.Upassword.user_edit(old_password);
        w.Upassword1.user_edit(new_password);
        w.Upassword2.user_edit(new_password);
        w.sButton1.click();
        return reply_message();
    }

    // A whole start of the client with this login; true when the login succeeded.
    bool login(const char16_t* user, const char16_t* password) {
        host.toolkit.on_modal = [user, password](WindowModel& window) {
            if (auto* l = dynamic_cast<Tfrmlogin*>(&window)) {
                l->edt_user.user_edit(user);
                l->edt_pass.user_edit(password);
                l->btn_login.click();
            }
        };
        app_.reset();
        const bool started = app().start();
        host.toolkit.on_modal = nullptr;
        host.toolkit.messages.clear();
        return started;
    }

    BackendProcess backend;
    sim::VirtualEventLoop loop;
    sim::SimHost host{loop};
    linux_impl::CurlHttp transport;
    linux_impl::IconvCodec codec;
    TraditionalTable traditional;
    std::unique_ptr<Application> app_;
};

TEST_F(AccountWindowsIntegrationTest, RegisterRepliesFromTheBackEnd) {
    EXPECT_EQ(register_as(u" newbie1 ", u"secret1"), u"注册成功");
    EXPECT_TRUE(login(u"newbie1", u"secret1"));
    app().session.lang_code = kLangEnglish;
    EXPECT_EQ(register_as(u"demo", u"secret1"),
              u"User name already exists, please re-enter a new name");
    // A name longer than the back end keeps gets a reply word the window does not know.
    EXPECT_EQ(register_as(u"abcdefghijklmnopqrstuvwxyz0123456789", u"secret1"),
              u"Registration failed, please try again");
    ASSERT_EQ(backend.admin({"config", "set", "registration", "stopped"}), 0);
    EXPECT_EQ(register_as(u"newbie2", u"secret1"),
              u"Has stopped registration function, please contact customer service");
}

TEST_F(AccountWindowsIntegrationTest, TopUpRepliesFromTheBackEnd) {
    EXPECT_EQ(top_up(u"demo", u"wrong-password", u"100000000000000001", u"cardpass0001"),
              u"用户名或密码不对，请核对后再试");
    EXPECT_EQ(top_up(u"demo", u"demo123", u"100000000000000001", u"wrongpass000"),
              u"充值卡号或密码不对，请核对后再试");
    EXPECT_EQ(top_up(u"demo", u"demo123", u"100000000000000003", u"cardpass0003"),
              u"此充值卡已过期，请核对后再试");
    EXPECT_EQ(top_up(u"demo", u"demo123", u"100000000000000004", u"cardpass0004"),
              u"充值卡号或密码不对，请核对后再试");  // spent
    EXPECT_EQ(top_up(u"demo", u"demo123", u"100000000000000001", u"cardpass0001"), u"充值成功");
    // The card is spent now.
    EXPECT_EQ(top_up(u"demo", u"demo123", u"100000000000000001", u"cardpass0001"),
              u"充值卡号或密码不对，请核对后再试");
}

TEST_F(AccountWindowsIntegrationTest, ChangedPasswordIsTheOneTheNextLoginTakes) {
    EXPECT_EQ(change_password(u"demo", u"not-the-password", u"fresh123"),
              u"用户名或密码不对，请核对后再试");
    EXPECT_TRUE(login(u"demo", u"demo123"));
    EXPECT_EQ(change_password(u"demo", u"demo123", u"fresh123"), u"修改成功");
    // The running session keeps the password it logged in with.
    EXPECT_EQ(app().session.user_pass, u"demo123");
    EXPECT_FALSE(login(u"demo", u"demo123"));
    EXPECT_TRUE(login(u"demo", u"fresh123"));
}

TEST_F(AccountWindowsIntegrationTest, SilentServerGivesTheFailureTextAndTheWindowStaysUsable) {
    SilentServer silent;
    ASSERT_GT(silent.port(), 0);
    app().session.url_recharge = u"http://127.0.0.1:" + to_text(silent.port()) +
                                 u"/sysadmin/useradmin/reckon_new_saveqor66.php";
    TForm3 w(app());
    w.FormShow();
    w.set_visible(true);
    w.UserID.user_edit(u"demo");
    w.Upassword.user_edit(u"demo123");
    w.mycardid.user_edit(u"100000000000000001");
    w.mycardpass.user_edit(u"cardpass0001");
    w.sButton1.click();
    EXPECT_EQ(reply_message(), u"充值失败，请稍后再试");
    EXPECT_TRUE(w.visible());
    EXPECT_TRUE(w.sButton1.enabled());
    EXPECT_EQ(w.mycardid.value(), u"100000000000000001");
    // Once the server is back the same window, values as typed, goes through.
    app().session.url_recharge.clear();
    w.sButton1.click();
    EXPECT_EQ(reply_message(), u"充值成功");
    EXPECT_FALSE(w.visible());
}

}  // namespace
}  // namespace qor::test
