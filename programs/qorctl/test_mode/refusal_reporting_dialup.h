#pragma once
// The dial-up service as `qorctl test connect` hands it to the window: every call forwarded,
// and a refusal of the calls that set up a dial (entry, credentials, dial) printed as
// "DIALUP <call> <code> <text>". The window shows its own message for some of them (a refused
// entry write gives the connection help message), so a script reads the service's code and
// reason here.

#include <ostream>

#include "platform/dialup.h"

namespace qor::test_mode {

class RefusalReportingDialup : public Dialup {
public:
    RefusalReportingDialup(Dialup& inner, std::ostream& out) : inner_(inner), out_(out) {}

    int PutAllEntryProps(text_view name, const RasEntry& entry) override;
    int PutDialProps(text_view name, text_view user, text_view password) override;
    int GetEntryProps(text_view name, RasEntry& out) override {
        return inner_.GetEntryProps(name, out);
    }
    int GetDialParams(text_view entry, DialParams& out) override;
    int ConnectEx(const DialParams& params, RasHandle& handle, DialNotify notify) override;
    ConnectStatus CurrentStatusEx(RasHandle handle) override {
        return inner_.CurrentStatusEx(handle);
    }
    int DisconnectEx(RasHandle handle, int wait_ms, bool events) override {
        return inner_.DisconnectEx(handle, wait_ms, events);
    }
    int ValidateName(text_view name) override { return inner_.ValidateName(name); }
    std::vector<ActiveConnection> GetConnection() override { return inner_.GetConnection(); }
    int DeletePhonebook(text_view name) override { return inner_.DeletePhonebook(name); }
    text error_text(int code) override { return inner_.error_text(code); }
    std::optional<PerfStats> GetPerfStats(RasHandle handle) override {
        return inner_.GetPerfStats(handle);
    }
    void ResetPerfStats() override { inner_.ResetPerfStats(); }
    std::optional<IpProjection> GetProjection(RasHandle handle) override {
        return inner_.GetProjection(handle);
    }

private:
    int reported(const char* call, int code);

    Dialup& inner_;
    std::ostream& out_;
};

}  // namespace qor::test_mode
