/*
 * Checks RefusalReportingDialup, which wraps a SimDialup and writes one "DIALUP <call> <code>
 * <text>" line to its stream for each call the service refuses, and nothing for calls that
 * succeed. Reporting builds the loop, the service and the wrapper in member order, the wrapper
 * taking the service and the stream.
 */
#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "refusal_reporting_dialup.h"
#include "sim/sim_dialup.h"
#include "sim/virtual_event_loop.h"

// `qorctl test connect` prints the dial-up service's code and text for a refused set-up call,
// which the window may show only as its own message; every call still reaches the service.
namespace qor::test_mode {
namespace {

struct Reporting {
    sim::VirtualEventLoop loop;
    sim::SimDialup service{loop, sim::DialScenario{}};
    std::ostringstream out;
    RefusalReportingDialup dialup{service, out};
};

// An entry at phonebook location 1 is accepted by the simulated service. The first test changes it
// to 2 to make PutAllEntryProps fail.
RasEntry all_users_entry() {
    RasEntry entry;
    entry.PBLocation = 1;
    entry.LocalPhoneNumber = u"10.0.0.1";
    return entry;
}

TEST(TestModeRefusalReport, RefusedCallsPrintTheirCodeAndTheServicesText) {
    Reporting r;
    RasEntry elsewhere = all_users_entry();
    elsewhere.PBLocation = 2;
    EXPECT_EQ(r.dialup.PutAllEntryProps(u"e2e", elsewhere), ras_error::CannotOpenPhonebook);
    DialParams params;
    EXPECT_EQ(r.dialup.GetDialParams(u"missing", params), ras_error::CannotFindPhonebookEntry);
    // The expected text is built from service.error_text, so the test follows the service's
    // wording. The lines appear in call order, each ending in a newline.
    EXPECT_EQ(r.out.str(),
              "DIALUP PutAllEntryProps " + std::to_string(ras_error::CannotOpenPhonebook) + " " +
                  to_utf8(r.service.error_text(ras_error::CannotOpenPhonebook)) +
                  "\nDIALUP GetDialParams " + std::to_string(ras_error::CannotFindPhonebookEntry) +
                  " " + to_utf8(r.service.error_text(ras_error::CannotFindPhonebookEntry)) + "\n");
}

TEST(TestModeRefusalReport, CallsThatSucceedPrintNothingAndReachTheService) {
    Reporting r;
    ASSERT_EQ(r.dialup.PutAllEntryProps(u"e2e", all_users_entry()), 0);
    ASSERT_EQ(r.dialup.PutDialProps(u"e2e", u"bob", u"s3cret"), 0);
    DialParams params;
    ASSERT_EQ(r.dialup.GetDialParams(u"e2e", params), 0);
    EXPECT_EQ(params.UserName, u"bob");
    // AlreadyExists from the service itself proves the entry write passed through the wrapper.
    EXPECT_EQ(r.service.ValidateName(u"e2e"), ras_error::AlreadyExists);
    EXPECT_EQ(r.out.str(), "");
}

}  // namespace
}  // namespace qor::test_mode
