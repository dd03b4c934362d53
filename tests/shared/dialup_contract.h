#pragma once
// What the connection code relies on from a dial-up service, run once on the simulated service
// and once on the pppd layer with the stand-in pppd (for each of its protocols). Each folder
// instantiates it with its own World:
//   Dialup& dialup();
//   VpnStrategy strategy() const;       the protocol of the entries the contract writes;
//   void script(const DialScript&);     what the next dial to kServer does;
//   bool settle(std::function<bool()>); lets the service run until the predicate holds (bounded;
//                                       false when it never did);
//   void pass_traffic(RasHandle);       the connected dial sends kSent and receives kReceived
//                                       bytes;
//   void drop(RasHandle);               the connected dial's line goes away;
//   std::vector<std::string> leftovers();
//                                       what remains of entries and connections (files,
//                                       processes, records), named for the failure message.

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "connection/ras_components.h"
#include "platform/dialup.h"

namespace qor::contract {

inline const text kServer = u"10.0.0.1";
inline const text kEntry = u"0305973045";
inline constexpr std::uint64_t kSent = 1500;
inline constexpr std::uint64_t kReceived = 4200;

struct DialScript {
    enum class Outcome { Connects, Fails, Undecided };
    Outcome outcome = Outcome::Connects;
    int error = 0;  // the code of a dial that fails
};
inline DialScript connects() {
    return {DialScript::Outcome::Connects, 0};
}
inline DialScript fails_with(int error) {
    return {DialScript::Outcome::Fails, error};
}
inline DialScript undecided() {
    return {DialScript::Outcome::Undecided, 0};
}

inline std::string joined(const std::vector<std::string>& names) {
    std::string all;
    for (const auto& name : names) {
        all += name + " ";
    }
    return all;
}

template <class World>
class DialupContract : public ::testing::Test {
protected:
    void SetUp() override {
        world_ = std::make_unique<World>();
        dialer_ = std::make_unique<RasDialer>(world_->dialup());
    }
    void TearDown() override {
        dialer_.reset();
        world_.reset();
    }

    Dialup& dialup() { return world_->dialup(); }

    // The entry the connect procedure writes, with credentials in its properties that the
    // service must not take for stored ones.
    RasEntry entry() const {
        RasEntry e;
        e.PPPDefault();
        e.VpnStrategy = world_->strategy();
        e.LocalPhoneNumber = kServer;
        e.EncryptionType = EncryptionType::encrypt128bit;
        e.bRequireMsCHAP2 = true;
        e.UserName = u"eve";
        e.Password = u"in-the-properties";
        return e;
    }

    // Writes the entry with bob's credentials and starts a dial that follows `script`.
    void dial(const DialScript& script) {
        world_->script(script);
        ASSERT_EQ(0, dialup().PutAllEntryProps(kEntry, entry()));
        ASSERT_EQ(0, dialup().PutDialProps(kEntry, u"bob", u"pw"));
        dialer_->EntryName = kEntry;
        ASSERT_EQ(0, dialer_->GetDialParams());
        ASSERT_EQ(0, dialer_->ConnectEx(handle_));
        ASSERT_NE(0u, handle_);
    }
    // Lets the dial run until its notifications leave the dialler at `state` (a state or code).
    bool settle_at(int state) {
        return world_->settle([&] { return dialer_->ConnectState() == state; });
    }
    bool settle_without_leftovers() {
        return world_->settle([&] { return world_->leftovers().empty(); });
    }

    std::unique_ptr<World> world_;
    std::unique_ptr<RasDialer> dialer_;
    RasHandle handle_ = 0;
};

TYPED_TEST_SUITE_P(DialupContract);

// The connection code's status ticks read CurrentStatusEx: if a failed dial answered "unknown",
// the 4-second tick would overwrite the code before the 1-second tick could show its text.
TYPED_TEST_P(DialupContract, FailedDialReportsItsCodeUntilHungUp) {
    for (const int code : {ras_error::AuthenticationFailure, ras_error::VpnFailed}) {
        SCOPED_TRACE(code);
        ASSERT_NO_FATAL_FAILURE(this->dial(fails_with(code)));
        ASSERT_TRUE(this->settle_at(code));

        const ConnectStatus status = this->dialup().CurrentStatusEx(this->handle_);
        EXPECT_EQ(0, status.result);
        EXPECT_EQ(RASCS_Authenticate, status.state);
        EXPECT_EQ(code, status.error);
        for (int tick = 0; tick < 2; ++tick) {
            EXPECT_EQ(0, this->dialer_->CurrentStatusEx(this->handle_, 0));
            EXPECT_EQ(code, this->dialer_->ConnectState());
        }
        // A failed dial is no active connection.
        EXPECT_TRUE(this->dialup().GetConnection().empty());

        EXPECT_EQ(0, this->dialer_->DisconnectEx(this->handle_, 0, 3000, false));
        EXPECT_EQ(ras_error::InvalidHandle, this->dialer_->CurrentStatusEx(this->handle_, 0));
        EXPECT_EQ(RAS_UnknownState, this->dialer_->ConnectState());
    }
}

TYPED_TEST_P(DialupContract, StatusIsUnknownForNoUnknownOrDroppedConnection) {
    ASSERT_NO_FATAL_FAILURE(this->dial(connects()));
    ASSERT_TRUE(this->settle_at(RASCS_Connected));
    const ConnectStatus up = this->dialup().CurrentStatusEx(this->handle_);
    EXPECT_EQ(0, up.result);
    EXPECT_EQ(RASCS_Connected, up.state);
    EXPECT_EQ(0, up.error);

    this->world_->drop(this->handle_);
    // A drop is announced as a disconnection, not as an error.
    ASSERT_TRUE(this->settle_at(RASCS_Disconnected));
    EXPECT_TRUE(this->dialup().GetConnection().empty());

    struct Case {
        const char* what;
        RasHandle handle;
    };
    for (const Case& c : {Case{"no handle", 0}, Case{"unknown handle", this->handle_ + 977},
                          Case{"dropped connection", this->handle_}}) {
        SCOPED_TRACE(c.what);
        const ConnectStatus status = this->dialup().CurrentStatusEx(c.handle);
        EXPECT_NE(0, status.result);
        EXPECT_EQ(RAS_UnknownState, status.state);
        EXPECT_EQ(0, status.error);
        this->dialer_->CurrentStatusEx(c.handle, 0);
        EXPECT_EQ(RAS_UnknownState, this->dialer_->ConnectState());
    }
    EXPECT_EQ(0, this->dialer_->DisconnectEx(this->handle_, 0, 3000, false));
    EXPECT_EQ(ras_error::InvalidHandle, this->dialer_->DisconnectEx(0, 0, 3000, false));
}

TYPED_TEST_P(DialupContract, CredentialsBelongToTheirEntry) {
    Dialup& dialup = this->dialup();
    DialParams params;
    ASSERT_EQ(0, dialup.PutAllEntryProps(kEntry, this->entry()));
    // Credentials in the entry's properties are not stored ones.
    ASSERT_EQ(0, dialup.GetDialParams(kEntry, params));
    EXPECT_EQ(kEntry, params.EntryName);
    EXPECT_EQ(u"", params.UserName);
    EXPECT_EQ(u"", params.Password);

    struct Step {
        const char* what;
        std::function<int()> change;
        text user;
        text password;
    };
    const Step steps[] = {
        {"stored", [&] { return dialup.PutDialProps(kEntry, u"bob", u"pw"); }, u"bob", u"pw"},
        {"an empty password keeps the stored one",
         [&] { return dialup.PutDialProps(kEntry, u"alice", u""); }, u"alice", u"pw"},
        {"rewriting the entry keeps them",
         [&] { return dialup.PutAllEntryProps(kEntry, this->entry()); }, u"alice", u"pw"},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        ASSERT_EQ(0, step.change());
        ASSERT_EQ(0, dialup.GetDialParams(kEntry, params));
        EXPECT_EQ(step.user, params.UserName);
        EXPECT_EQ(step.password, params.Password);
    }

    EXPECT_EQ(ras_error::CannotFindPhonebookEntry, dialup.PutDialProps(u"missing", u"u", u"p"));
    EXPECT_EQ(ras_error::CannotFindPhonebookEntry, dialup.GetDialParams(u"missing", params));

    // They go with the entry: an entry written again under its name starts without them.
    ASSERT_EQ(0, dialup.DeletePhonebook(kEntry));
    EXPECT_EQ(ras_error::CannotFindPhonebookEntry, dialup.GetDialParams(kEntry, params));
    ASSERT_EQ(0, dialup.PutAllEntryProps(kEntry, this->entry()));
    ASSERT_EQ(0, dialup.GetDialParams(kEntry, params));
    EXPECT_EQ(u"", params.UserName);
    EXPECT_EQ(u"", params.Password);
    ASSERT_EQ(0, dialup.DeletePhonebook(kEntry));
}

// The status report reads the server address back from the entry while it still exists.
TYPED_TEST_P(DialupContract, EntryPropertiesReadBackWithoutCredentials) {
    Dialup& dialup = this->dialup();
    RasEntry read;
    read.LocalPhoneNumber = u"untouched";
    EXPECT_EQ(ras_error::CannotFindPhonebookEntry, dialup.GetEntryProps(kEntry, read));
    EXPECT_EQ(u"untouched", read.LocalPhoneNumber);

    ASSERT_EQ(0, dialup.PutAllEntryProps(kEntry, this->entry()));
    ASSERT_EQ(0, dialup.PutDialProps(kEntry, u"bob", u"pw"));
    ASSERT_EQ(0, dialup.GetEntryProps(kEntry, read));
    EXPECT_EQ(kServer, read.LocalPhoneNumber);
    EXPECT_EQ(this->entry().VpnStrategy, read.VpnStrategy);
    EXPECT_EQ(EncryptionType::encrypt128bit, read.EncryptionType);
    EXPECT_TRUE(read.bRequireMsCHAP2);
    EXPECT_EQ(u"", read.UserName);
    EXPECT_EQ(u"", read.Password);

    ASSERT_EQ(0, dialup.DeletePhonebook(kEntry));
    EXPECT_EQ(ras_error::CannotFindPhonebookEntry, dialup.GetEntryProps(kEntry, read));
}

TYPED_TEST_P(DialupContract, HangUpOfADialThatNeverConnectedLeavesNothing) {
    struct Case {
        const char* what;
        DialScript script;
        int reached;
    };
    const Case cases[] = {
        {"undecided", undecided(), RASCS_ConnectDevice},
        {"failed", fails_with(ras_error::AuthenticationFailure), ras_error::AuthenticationFailure},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_NO_FATAL_FAILURE(this->dial(c.script));
        ASSERT_TRUE(this->settle_at(c.reached));

        // A deliberate hang-up is never an error, whatever the dial had reached.
        EXPECT_EQ(0, this->dialer_->DisconnectEx(this->handle_, 0, 3000, true));
        EXPECT_TRUE(this->settle_at(RASCS_Disconnected));
        EXPECT_TRUE(this->dialup().GetConnection().empty());
        EXPECT_EQ(ras_error::InvalidHandle, this->dialer_->CurrentStatusEx(this->handle_, 0));
        EXPECT_EQ(ras_error::InvalidHandle,
                  this->dialer_->DisconnectEx(this->handle_, 0, 3000, false));

        EXPECT_EQ(0, this->dialer_->DeletePhonebook());
        EXPECT_EQ(0, this->dialup().ValidateName(kEntry));
        EXPECT_EQ(ras_error::CannotFindPhonebookEntry, this->dialup().DeletePhonebook(kEntry));
        EXPECT_TRUE(this->settle_without_leftovers()) << joined(this->world_->leftovers());
    }
}

TYPED_TEST_P(DialupContract, CountersStartAtZeroAndCountWhatPassedSinceConnectOrReset) {
    RasStats stats(this->dialup());
    // Before the dial connects there is nothing to count.
    ASSERT_NO_FATAL_FAILURE(this->dial(undecided()));
    ASSERT_TRUE(this->settle_at(RASCS_ConnectDevice));
    EXPECT_FALSE(this->dialup().GetPerfStats(this->handle_));
    stats.bind_slot(this->handle_);
    stats.GetPerfStats();
    EXPECT_EQ(0u, stats.BytesXmited());
    EXPECT_EQ(0u, stats.BytesRcved());
    ASSERT_EQ(0, this->dialer_->DisconnectEx(this->handle_, 0, 3000, false));

    ASSERT_NO_FATAL_FAILURE(this->dial(connects()));
    ASSERT_TRUE(this->settle_at(RASCS_Connected));
    stats.bind_slot(this->handle_);
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round == 0 ? "since connect" : "since reset");
        this->world_->pass_traffic(this->handle_);
        stats.GetPerfStats();
        EXPECT_EQ(kSent, stats.BytesXmited());
        EXPECT_EQ(kReceived, stats.BytesRcved());
        stats.ResetPerfStats();
        EXPECT_EQ(0u, stats.BytesXmited());
        stats.GetPerfStats();
        EXPECT_EQ(0u, stats.BytesXmited());
        EXPECT_EQ(0u, stats.BytesRcved());
    }

    ASSERT_EQ(0, this->dialer_->DisconnectEx(this->handle_, 0, 3000, false));
    EXPECT_FALSE(this->dialup().GetPerfStats(this->handle_));
}

REGISTER_TYPED_TEST_SUITE_P(DialupContract, FailedDialReportsItsCodeUntilHungUp,
                            StatusIsUnknownForNoUnknownOrDroppedConnection,
                            CredentialsBelongToTheirEntry,
                            EntryPropertiesReadBackWithoutCredentials,
                            HangUpOfADialThatNeverConnectedLeavesNothing,
                            CountersStartAtZeroAndCountWhatPassedSinceConnectOrReset);

}  // namespace qor::contract
