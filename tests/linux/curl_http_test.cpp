// The libcurl transport held to the transports' contract, on real loopback servers.
#include "platform/linux/curl_http.h"
#include "shared/http_contract.h"

namespace qor::contract {
namespace {

struct CurlMaker {
    static std::unique_ptr<HttpTransport> make() {
        return std::make_unique<linux_impl::CurlHttp>();
    }
    static std::unique_ptr<HttpTransport> make(std::size_t cap) {
        return std::make_unique<linux_impl::CurlHttp>(cap);
    }
};
static_assert(linux_impl::CurlHttp::default_body_cap == kDefaultBodyCap);

INSTANTIATE_TYPED_TEST_SUITE_P(Curl, HttpContract, CurlMaker);

}  // namespace
}  // namespace qor::contract
