/*
 * Runs the three upkeep timers of a session. The status timer reports the running connection's
 * addresses, traffic counters and online time to the account host, and ends the connection when
 * the reply equals the deployment's over-limit marker. The date timer asks the account host, or
 * the alternate host if that fails, whether the account expired, ran out or has an error, and
 * shows at most two remaining-days balloons. The version timer shows the update balloon for one
 * fixed release and turns itself off once two ticks have been counted. All three write to the
 * records handed over by reference, so host switches and counts outlast each tick.
 */
#include "connection/session_upkeep.h"

#include <cmath>

#include "connection/entry_naming.h"
#include "connection/upkeep_texts.h"
#include "platform/http.h"
#include "wire/page_language.h"

namespace qor {

namespace texts = upkeep_texts;

namespace {
constexpr char16_t kPages[] = u"/sysadmin/useradmin/";
constexpr int kReadTimeoutMs = 2000;
constexpr int kBalloonMs = 10000;
// The release the discovery names when a newer client than this one exists.
constexpr char16_t kNewerRelease[] = u"6.7";
// Counts version-timer ticks, whether or not a balloon was shown.
constexpr std::int32_t kVersionNotices = 2;
constexpr std::int32_t kExpiryNotices = 2;
// Inclusive limit: a day count of 3 gives a balloon, 4 does not.
constexpr long long kFewDays = 3;

text page_address(const text& host, text_view page) {
    return u"http://" + host + kPages + text(page);
}

// Only ASCII letters are folded, so a non-ASCII label must match exactly.
bool contains_ignoring_case(const text& haystack, const text& needle) {
    return ascii_lower(haystack).find(ascii_lower(needle)) != text::npos;
}
}  // namespace

SessionUpkeep::SessionUpkeep(UpkeepControls controls, UpkeepTimers timers, UpkeepRecords records,
                             UpkeepPorts ports)
    : c_(controls), t_(timers), r_(records), p_(std::move(ports)) {
    // The handlers capture this, so they must be cleared before the object goes away.
    t_.statuscheck.set_on_tick([this] { statuscheckTimer(); });
    t_.datecheck.set_on_tick([this] { datecheckTimer(); });
    t_.vercheck.set_on_tick([this] { vercheckTimer(); });
}

SessionUpkeep::~SessionUpkeep() {
    // The timers belong to the window and can outlive this object; empty handlers keep a later
    // tick from calling into it.
    for (Timer* timer : {&t_.statuscheck, &t_.datecheck, &t_.vercheck}) {
        timer->set_on_tick({});
    }
}

void SessionUpkeep::end_connection(const TextPair& message) {
    // With no disconnect given, only the label and the message change.
    if (p_.disconnect) {
        p_.disconnect();
    }
    c_.statuslabel.set_caption(p_.messenger.pick(texts::kDisconnected));
    p_.messenger.message(p_.messenger.pick(message));
}

void SessionUpkeep::statuscheckTimer() {
    auto& c = r_.connection;
    const RasHandle handle = c.ras_handle;
    // Refreshes ConnectState for this handle; the stats slot is rebound even when the connection
    // is not up.
    p_.ras_dialer.CurrentStatusEx(handle, 0);
    p_.ras_stats.bind_slot(handle);
    if (p_.ras_dialer.ConnectState() != RASCS_Connected) {
        return;
    }
    p_.ras_stats.GetPerfStats();
    const text client_address = p_.ras_dialer.ClientAddress(handle);
    // The server address is updated only when the entry reads back with 0; otherwise the previous
    // value stays.
    if (p_.ras_entry.GetAllEntryProps(c.entry_name) == 0) {
        c.server_ip = p_.ras_entry.LocalPhoneNumber;
    }
    // connect_time is a day count, so the difference times 86,400,000 gives milliseconds, e.g.
    // half a day gives 43,200,000.
    const double now = to_day_count(p_.loop.wall_clock_ms());
    const long long online_ms = std::llround((now - c.connect_time) * 86400000.0);
    const auto& s = r_.session;
    const std::vector<std::pair<text, text>> form = {
        {u"serverip", c.server_ip},
        {u"userpeerip", s.client_ip},
        {u"clientip", client_address},
        {u"uniqueid", c.unique_id},
        {u"username", s.user_name},
        {u"xmitdata", to_text(static_cast<long long>(p_.ras_stats.BytesXmited()))},
        {u"recvdata", to_text(static_cast<long long>(p_.ras_stats.BytesRcved()))},
        {u"onlinetime", to_text(online_ms)},
    };
    text reply;
    try {
        reply = http_post_form(p_.http, page_address(s.account_host, u"statuscheckqor66.php"), form,
                               kReadTimeoutMs);
    } catch (const HttpError&) {
        // The next tick tries again.
        return;
    }
    p_.loop.process_pending();
    // Only an exact match with the marker ends the connection; any other reply is ignored.
    if (reply == p_.deployment.over_limit_marker) {
        end_connection(texts::kOverLimit);
    }
}

void SessionUpkeep::datecheckTimer() {
    auto& s = r_.session;
    const std::vector<std::pair<text, text>> form = {{u"UserID", s.user_name},
                                                     {u"Upassword", s.user_pass}};
    const text page = page_for_language(u"datecheckqor66", p_.messenger.lang_code());
    text reply;
    try {
        reply = http_post_form(p_.http, page_address(s.account_host, page), form, kReadTimeoutMs);
    } catch (const HttpError&) {
        try {
            reply = http_post_form(p_.http, page_address(s.account_host_alt, page), form,
                                   kReadTimeoutMs);
        } catch (const HttpError&) {
            return;
        }
        // The alternate answered: every later request goes there.
        s.account_host = s.account_host_alt;
    }
    // Each of the three replies ends the connection, then the reply still goes to the day notice,
    // which returns early unless it carries the day label.
    if (reply == u"expire") {
        end_connection(texts::kExpired);
    } else if (reply == u"useup") {
        end_connection(texts::kUsedUp);
    } else if (reply == u"error") {
        end_connection(texts::kAccountError);
    }
    remaining_days_notice(reply);
}

void SessionUpkeep::remaining_days_notice(const text& reply) {
    // A negative count turns the notice off; otherwise it stops after two balloons.
    if (r_.expiry_notice_count < 0 || r_.expiry_notice_count >= kExpiryNotices) {
        return;
    }
    // Field 0 holds the label and field 1 the days, e.g. "remaind day:2" gives a balloon with "2".
    const auto fields = split_fields<5>(reply, u":");
    if (!contains_ignoring_case(fields[0], p_.messenger.pick(texts::kDayLabel))) {
        return;
    }
    // A day count that is no whole number gives no notice; the next tick asks again.
    const auto days = to_int(fields[1]);
    // The days text goes into the balloon exactly as received, not reformatted from the number.
    if (!days || *days > kFewDays) {
        return;
    }
    p_.messenger.toolkit().tray_balloon(
        p_.messenger.pick(texts::kExpiryTitle),
        p_.messenger.pick(texts::kDaysBefore) + fields[1] + p_.messenger.pick(texts::kDaysAfter),
        MessageIcon::Information, kBalloonMs);
    ++r_.expiry_notice_count;
}

void SessionUpkeep::vercheckTimer() {
    auto& s = r_.session;
    // After two counted ticks the next tick disables the timer instead of showing anything.
    if (s.version_notice_count >= kVersionNotices) {
        t_.vercheck.set_enabled(false);
        return;
    }
    // Exact text comparison; any other latest version only advances the count.
    if (s.latest_version == kNewerRelease) {
        p_.messenger.toolkit().tray_balloon(p_.messenger.pick(texts::kUpdateTitle),
                                            p_.messenger.pick(texts::kUpdate),
                                            MessageIcon::Information, kBalloonMs);
    }
    ++s.version_notice_count;
}

}  // namespace qor
