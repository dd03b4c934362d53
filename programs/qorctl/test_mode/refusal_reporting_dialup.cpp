/*
 * Forwards the dial-setup calls to the inner service and prints a DIALUP line for each nonzero
 * code, then returns the code unchanged. The header forwards the other calls without printing.
 */
#include "refusal_reporting_dialup.h"

namespace qor::test_mode {

int RefusalReportingDialup::reported(const char* call, int code) {
    // A zero code passes silently. Code 5 from ConnectEx, for example, prints "DIALUP ConnectEx 5
    // <text>" and is returned as it is.
    if (code != 0) {
        out_ << "DIALUP " << call << " " << code << " " << to_utf8(inner_.error_text(code))
             << std::endl;
    }
    return code;
}

int RefusalReportingDialup::PutAllEntryProps(text_view name, const RasEntry& entry) {
    return reported("PutAllEntryProps", inner_.PutAllEntryProps(name, entry));
}

int RefusalReportingDialup::PutDialProps(text_view name, text_view user, text_view password) {
    return reported("PutDialProps", inner_.PutDialProps(name, user, password));
}

int RefusalReportingDialup::GetDialParams(text_view entry, DialParams& out) {
    return reported("GetDialParams", inner_.GetDialParams(entry, out));
}

int RefusalReportingDialup::ConnectEx(const DialParams& params, RasHandle& handle,
                                      DialNotify notify) {
    return reported("ConnectEx", inner_.ConnectEx(params, handle, std::move(notify)));
}

}  // namespace qor::test_mode
