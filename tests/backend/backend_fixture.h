#pragma once
// A qor-backend with the demo data on a loopback port of its own, served in-process, and a
// small HTTP client that speaks to it the way the client does (form posts, GBK replies).

#include <gtest/gtest.h>
#include <httplib.h>

#include <atomic>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>

#include "backend/backend_server.h"
#include "backend/demo_data.h"
#include "backend/language.h"
#include "backend/schema.h"
#include "platform/linux/iconv/iconv_codec.h"
#include "util/text.h"
#include "wire/deployment.h"

namespace qor::backend::test {

inline constexpr std::int64_t kStartTime = 1'800'000'000;  // a fixed "now" for the demo data

struct Reply {
    int status = 0;    // 0: no answer at all
    std::string body;  // UTF-8, decoded from GBK
};

class BackendTest : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ =
            std::filesystem::temp_directory_path() /
            ("qor-backend-test-" + std::to_string(::getpid()) + "-" + std::to_string(counter_++));
        std::filesystem::create_directories(dir_);
        db_path_ = (dir_ / "backend.db").string();
        {
            sqlite::Database db = open_database(db_path_);
            create_schema(db);
            seed_demo(db, kStartTime);
        }
        ServerOptions o;
        o.db_path = db_path_;
        o.threads = 24;
        o.deployment = deployment();
        o.now = [this] { return now_.load(); };
        configure(o);
        server_ = std::make_unique<BackendServer>(o);
        port_ = server_->bind();
        ASSERT_GT(port_, 0);
        thread_ = std::thread([this] { server_->run(); });
        server_->wait_until_ready();
    }

    void TearDown() override {
        server_->stop();
        thread_.join();
        server_.reset();
        std::filesystem::remove_all(dir_);
    }

    // A suite's own server settings, applied before the server starts.
    virtual void configure(ServerOptions&) {}

    static const Deployment& deployment() { return default_deployment(); }

    static std::string page(std::string_view name, Language lang = Language::simplified) {
        return "/sysadmin/useradmin/" + std::string(name) + std::string(page_suffix(lang)) + ".php";
    }

    Reply post(const std::string& path, const httplib::Params& form) const {
        auto cli = client();
        return to_reply(cli.Post(path.c_str(), form));
    }

    Reply get(const std::string& path_and_query) const {
        auto cli = client();
        return to_reply(cli.Get(path_and_query.c_str()));
    }

    // Password checks are slow by design and the test machine may be busy: wait generously,
    // the tests are about answers, not speed.
    httplib::Client client() const {
        httplib::Client cli("127.0.0.1", port_);
        cli.set_read_timeout(120, 0);
        cli.set_connection_timeout(60, 0);
        return cli;
    }

    void advance(std::int64_t seconds) { now_ += seconds; }
    // A second connection to the server's database, for checks and setup.
    std::unique_ptr<sqlite::Database> open_db() const {
        return std::make_unique<sqlite::Database>(open_database(db_path_));
    }
    int port() const { return port_; }
    // The server's database file, for the admin commands.
    const std::string& db_path() const { return db_path_; }

private:
    static Reply to_reply(const httplib::Result& r) {
        if (!r) {
            return {0, "no answer: " + httplib::to_string(r.error())};
        }
        static const linux_impl::IconvCodec codec;
        return {r->status, to_utf8(codec.decode(r->body))};
    }

    static inline int counter_ = 0;
    std::filesystem::path dir_;
    std::string db_path_;
    std::atomic<std::int64_t> now_{kStartTime};
    std::unique_ptr<BackendServer> server_;
    std::thread thread_;
    int port_ = 0;
};

}  // namespace qor::backend::test
