// The Qt network transport held to the transports' contract, on real loopback servers, and
// called from the threads the client calls it from.
#include "platform/qt/qt_network_http.h"

#include <thread>

#include "shared/http_contract.h"

namespace qor::contract {
namespace {

struct QtNetworkMaker {
    static std::unique_ptr<HttpTransport> make() { return std::make_unique<qt::QtNetworkHttp>(); }
    static std::unique_ptr<HttpTransport> make(std::size_t cap) {
        return std::make_unique<qt::QtNetworkHttp>(cap);
    }
};
static_assert(qt::QtNetworkHttp::default_body_cap == kDefaultBodyCap);

INSTANTIATE_TYPED_TEST_SUITE_P(QtNetwork, HttpContract, QtNetworkMaker);

// The page loader and the window's waiting workers call from threads of their own, at the same
// time: each gets its own reply.
TEST(QtNetworkHttpThreads, CallsFromSeveralThreadsAtOnceEachGetTheirReply) {
    HttpLoopbackServer server;
    qt::QtNetworkHttp transport;
    std::vector<std::optional<std::string>> replies(6);
    std::vector<std::thread> callers;
    for (std::size_t i = 0; i < replies.size(); ++i) {
        callers.emplace_back([&, i] {
            replies[i] = transport.get(server.url("/sized/" + std::to_string(1000 * (i + 1))), {});
        });
    }
    for (auto& caller : callers) {
        caller.join();
    }
    for (std::size_t i = 0; i < replies.size(); ++i) {
        EXPECT_EQ(replies[i], std::string(1000 * (i + 1), 'x')) << i;
    }
    // And from the window thread itself, which it does not run events on.
    EXPECT_EQ(transport.get(server.url("/gbk"), {}), kGbkText);
}

}  // namespace
}  // namespace qor::contract
