#pragma once
// The dial-up service as calls to qor-helperd. Dial states arrive as the helper's signals on the
// window thread; a refused call answers 5 with the helper's text, an unreachable helper 633.
// When the helper leaves the bus, every dial still going hears that it ended.

#include <map>

#include "platform/dialup.h"
#include "platform/helper/helper_connection.h"

namespace qor::helper_bus {

class HelperDialup : public Dialup {
public:
    explicit HelperDialup(HelperConnection& connection);

    int PutAllEntryProps(text_view name, const RasEntry& entry) override;
    int PutDialProps(text_view name, text_view user, text_view password) override;
    int GetEntryProps(text_view name, RasEntry& out) override;
    int GetDialParams(text_view entry, DialParams& out) override;
    int ConnectEx(const DialParams& params, RasHandle& handle, DialNotify notify) override;
    ConnectStatus CurrentStatusEx(RasHandle handle) override;
    int DisconnectEx(RasHandle handle, int wait_ms, bool events) override;
    int ValidateName(text_view name) override;
    std::vector<ActiveConnection> GetConnection() override;
    int DeletePhonebook(text_view name) override;
    text error_text(int code) override;
    std::optional<PerfStats> GetPerfStats(RasHandle handle) override;
    void ResetPerfStats() override;
    std::optional<IpProjection> GetProjection(RasHandle handle) override;

private:
    // The code of a reply that carries one as its first value, or of the failed call.
    int code_of(const Reply& reply);
    int failed(const Reply& reply);
    void helper_gone();

    HelperConnection& bus_;
    std::map<RasHandle, DialNotify> dials_;
    // Texts of the refusals and failures this side saw, by code.
    std::map<int, text> details_;
};

}  // namespace qor::helper_bus
