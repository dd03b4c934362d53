// The line list is read into the catalogue where its exchange ran, not on the window thread
// that waits for it: the finished list is handed back, and a login window closed meanwhile
// leaves the reading to finish on its own without the list ever reaching the session.

#include <algorithm>
#include <future>
#include <thread>
#include <utility>

#include "model_fixture.h"

namespace qor::test {
namespace {

// Answers from the table and runs each body's work on a thread of its own, as the window's
// transport does. `during_work` stands for the window's events while the work runs; when it
// returns true the caller stops waiting, and the work ends only after get_into has returned.
class WorkerTransport : public HttpTransport {
public:
    explicit WorkerTransport(TableTransport& table) : table_(table) {}
    ~WorkerTransport() override { join_late_work(); }

    std::optional<std::string> get(const std::string& url, const HttpOptions& o) override {
        return table_.get(url, o);
    }
    std::string post_form(const std::string& url, const std::string& body,
                          const HttpOptions& o) override {
        return table_.post_form(url, body, o);
    }
    bool get_into(const std::string& url, const HttpOptions& o, BodyWork work) override {
        auto body = table_.get(url, o);
        if (!body) {
            return false;
        }
        auto release = std::make_shared<std::promise<void>>();
        std::shared_future<void> released = release->get_future().share();
        std::thread worker(
            [this, released, work = std::move(work), b = std::move(*body)]() mutable {
                released.wait();
                work_threads.push_back(std::this_thread::get_id());
                work(std::move(b));
            });
        if (during_work && std::exchange(during_work, nullptr)()) {
            late_.push_back(std::move(worker));
            release->set_value();
            return false;
        }
        release->set_value();
        worker.join();
        return true;
    }

    void join_late_work() {
        for (auto& t : late_) {
            t.join();
        }
        late_.clear();
    }

    std::function<bool()> during_work;
    // Where each work ran (written by the worker, read after it was joined).
    std::vector<std::thread::id> work_threads;

private:
    TableTransport& table_;
    std::vector<std::thread> late_;
};

class LoginListReadingTest : public ModelTest {
protected:
    bool start_with_worker(std::function<void(Tfrmlogin&)> drive_login) {
        toolkit.on_modal = [drive_login](WindowModel& w) {
            if (auto* login = dynamic_cast<Tfrmlogin*>(&w)) {
                drive_login(*login);
            }
        };
        app = std::make_unique<Application>(
            simulated_platform(host, loop, toolkit, HttpServices{worker, host.codec}, deployment,
                               traditional),
            program_dir);
        return app->start();
    }
    int list_requests() const {
        return static_cast<int>(std::count_if(
            http.log.begin(), http.log.end(),
            [](const std::string& l) { return l.rfind("GET " + line_list_url("acct1"), 0) == 0; }));
    }

    WorkerTransport worker{http};
};

TEST_F(LoginListReadingTest, TheListIsReadOffTheWindowThreadAndBecomesTheCatalogue) {
    serve_happy_back_end();
    ASSERT_TRUE(start_with_worker([](Tfrmlogin& l) { type_and_login(l); }));
    const auto& catalogue = app->session.line_catalogue;
    EXPECT_EQ(catalogue.sections(), (std::vector<text>{u"亚洲", u"Europe"}));
    EXPECT_EQ(catalogue.keys(u"亚洲"), (std::vector<text>{u"hk1", u"hk2", u"sg1"}));
    ASSERT_EQ(worker.work_threads.size(), 1u);
    EXPECT_NE(worker.work_threads[0], std::this_thread::get_id());

    // The refresh reads its list the same way, and an empty reply keeps the catalogue.
    http.gets["http://acct1/sysadmin/useradmin/flushvpnlistqor66.php"] =
        "[非洲]\r\nza1=x,1%,0,1\r\n";
    loop.advance(1000);
    app->frmmain()->N14Click();
    EXPECT_EQ(app->session.line_catalogue.sections(), std::vector<text>{u"非洲"});
    EXPECT_EQ(worker.work_threads.size(), 2u);
    http.gets["http://acct1/sysadmin/useradmin/flushvpnlistqor66.php"] = "";
    app->frmmain()->N14Click();
    EXPECT_EQ(app->session.line_catalogue.sections(), std::vector<text>{u"非洲"});
    EXPECT_EQ(messages(), std::vector<text>{u"无法更新服务器列表，请稍后再试"});
}

TEST_F(LoginListReadingTest, ClosingTheLoginWhileTheListIsReadEndsTheLoginWithoutTheList) {
    serve_happy_back_end();
    Tfrmlogin* login = nullptr;
    worker.during_work = [&] {
        login->btn_exitClick();
        return true;  // the window stops waiting at its close
    };
    EXPECT_FALSE(start_with_worker([&](Tfrmlogin& l) {
        login = &l;
        type_and_login(l);
        EXPECT_TRUE(l.closed());
    }));
    // The reading finishes after the window stopped waiting; its list goes nowhere.
    worker.join_late_work();
    ASSERT_EQ(worker.work_threads.size(), 1u);
    EXPECT_FALSE(app->session.logged_in);
    EXPECT_TRUE(app->session.line_catalogue.empty());
    EXPECT_TRUE(app->exited());
    EXPECT_FALSE(app->frmmain()->visible());
    // Closing is the user's answer: no message follows it.
    EXPECT_TRUE(toolkit.messages.empty());
}

TEST_F(LoginListReadingTest, ARefusedAttemptThenALoginReadsTheListOnceAndShowsTheMainWindow) {
    serve_happy_back_end();
    http.posts[account_check_url("acct1")] = "error";
    ASSERT_TRUE(start_with_worker([&](Tfrmlogin& l) {
        type_and_login(l);
        EXPECT_FALSE(l.closed());
        EXPECT_EQ(list_requests(), 0);
        EXPECT_FALSE(app->frmmain()->visible());
        http.posts[account_check_url("acct1")] = "剩余30天";
        type_and_login(l);
        EXPECT_TRUE(l.closed());
    }));
    EXPECT_EQ(list_requests(), 1);
    EXPECT_EQ(worker.work_threads.size(), 1u);
    EXPECT_TRUE(app->session.logged_in);
    EXPECT_EQ(app->session.line_catalogue.keys(u"Europe").size(), 2u);
    EXPECT_TRUE(app->frmmain()->visible());
    EXPECT_EQ(messages(), std::vector<text>{u"用户名或密码错误"});
}

}  // namespace
}  // namespace qor::test
