#pragma once
// An application over stand-ins for the view tests: virtual clock, recording toolkit, a
// scripted back end in memory, a memory store.

#include <map>

#include "app/application.h"
#include "platform/http.h"
#include "platform/linux/iconv/iconv_codec.h"
#include "programs/common/simulated_platform.h"
#include "sim/sim_host.h"
#include "sim/virtual_event_loop.h"
#include "wire/deployment.h"
#include "wire/transforms.h"

namespace qor::qt::testing {

// Answers GETs from a table of path suffixes; everything else fails, as an absent server does.
class ScriptedTransport : public HttpTransport {
public:
    std::optional<std::string> get(const std::string& url, const HttpOptions&) override {
        for (const auto& [suffix, body] : pages) {
            if (url.find(suffix) != std::string::npos) {
                return body;
            }
        }
        return std::nullopt;
    }
    std::string post_form(const std::string& url, const std::string& body,
                          const HttpOptions& options) override {
        if (auto reply = get(url, options)) {
            return *reply;
        }
        throw HttpError("no server: " + url + " " + body);
    }
    std::map<std::string, std::string> pages;
};

struct ViewTestApp {
    sim::VirtualEventLoop loop;
    sim::SimHost host{loop};
    sim::RecordingToolkit& toolkit = host.toolkit;
    sim::MemoryStore& store = host.store;
    ScriptedTransport transport;
    linux_impl::IconvCodec codec;
    TraditionalTable traditional;
    Deployment deployment = default_deployment();
    Application app{simulated_platform(host, loop, toolkit, HttpServices{transport, codec},
                                       deployment, traditional),
                    u"/nonexistent/"};
};

}  // namespace qor::qt::testing
