#pragma once
// An application over stand-ins for the view tests: virtual clock, recording toolkit, a
// scripted back end in memory, a memory store.

#include <map>

#include "app/application.h"
#include "platform/http.h"
#include "platform/linux/iconv_codec.h"
#include "platform/secrets.h"
#include "sim/memory_browser_data.h"
#include "sim/memory_dns_servers.h"
#include "sim/memory_routing_table.h"
#include "sim/memory_store.h"
#include "sim/recording_toolkit.h"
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

class PlainSecrets : public SecretProtector {
public:
    text protect(text_view plain) override { return u"p:" + text(plain); }
    std::optional<text> unprotect(text_view stored) override {
        if (stored.substr(0, 2) != u"p:") {
            return std::nullopt;
        }
        return text(stored.substr(2));
    }
};

struct ViewTestApp {
    sim::VirtualEventLoop loop;
    sim::RecordingToolkit toolkit;
    ScriptedTransport transport;
    linux_impl::IconvCodec codec;
    sim::MemoryStore store;
    PlainSecrets secrets;
    TraditionalTable traditional;
    sim::MemoryRoutingTable routing;
    sim::MemoryDnsServers dns_servers;
    sim::MemoryBrowserData browser_data;
    Application app{Platform{loop, toolkit, HttpServices{transport, codec}, store, secrets,
                             default_deployment(), traditional, routing, dns_servers, browser_data},
                    u"/nonexistent/"};
};

}  // namespace qor::qt::testing
