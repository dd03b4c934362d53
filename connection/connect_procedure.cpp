// The connect: from the selected line to a dial under way, with the monitoring timers armed.

#include "catalogue/line_catalogue.h"
#include "connection/connection_controller.h"
#include "connection/connection_texts.h"
#include "connection/dial_credentials.h"
#include "connection/dial_entry.h"
#include "connection/entry_naming.h"
#include "platform/event_loop.h"
#include "util/run_ignoring_errors.h"
#include "wire/digests.h"
#include "wire/transforms.h"

namespace qor {

namespace texts = connection_texts;

namespace {
constexpr Colour kRed = 0xFF0000;
// Value name under the RasMan parameters key. l2tp_ready counts a stored 32-bit number 1 as ready
// and otherwise writes 1 there.
constexpr text_view kProhibitIpSecAsConnectReads = u"ProhibitIpSec";

}  // namespace

// All three RAS components work through the same ports.dialup. Six timers get their tick handlers
// here; Timer2, statuscheck and datecheck are only switched on or off by this class.
ConnectionController::ConnectionController(ConnectionControls controls, ConnectionTimers timers,
                                           ConnectionRecords records, ConnectionPorts ports)
    : ras_entry(ports.dialup),
      ras_dialer(ports.dialup),
      ras_stats(ports.dialup),
      c_(controls),
      t_(timers),
      r_(records),
      p_(std::move(ports)) {
    t_.dialupstatus.set_on_tick([this] { dialupstatusTimer(); });
    t_.dialupcheck.set_on_tick([this] { dialupcheckTimer(); });
    t_.rast12.set_on_tick([this] { rast12Timer(); });
    t_.autodialstatus.set_on_tick([this] { autodialstatusTimer(); });
    t_.autochangeline.set_on_tick([this] { autochangelineTimer(); });
    t_.onechangetime.set_on_tick([this] { onechangetimeTimer(); });
    p_.hotkeys.on_hotkey = [this](int id) { HotKeyDown(id); };
}

// The hotkey callback is dropped first, then each timer wired in the constructor is stopped and
// unhooked, so no later tick or key press reaches a destroyed controller.
ConnectionController::~ConnectionController() {
    p_.hotkeys.on_hotkey = nullptr;
    for (Timer* timer : {&t_.dialupstatus, &t_.dialupcheck, &t_.rast12, &t_.autodialstatus,
                         &t_.autochangeline, &t_.onechangetime}) {
        timer->set_enabled(false);
        timer->set_on_tick({});
    }
}

// red only ever sets the colour. With red false the font keeps whatever colour it had, including
// an earlier red.
void ConnectionController::show_status(const TextPair& pair, bool red) {
    if (red) {
        c_.statuslabel.set_font_colour(kRed);
    }
    c_.statuslabel.set_caption(p_.messenger.pick(pair));
}

void ConnectionController::rb_lp2pClick() {
    c_.protocollabel.set_caption(p_.messenger.pick(texts::kProtocolL2tp));
}

void ConnectionController::rb_pptpClick() {
    c_.protocollabel.set_caption(p_.messenger.pick(texts::kProtocolPptp));
}

// While a dial is under way only the disconnect button stays usable. The speed test and the line
// tree are locked too, so the focused node cannot change mid-connect.
void ConnectionController::set_busy_controls() {
    for (Control* c : std::initializer_list<Control*>{
             &c_.IPAddrTxt, &c_.AreaTxt2, &c_.routetype, &c_.btn_conn, &c_.rb_pptp, &c_.rb_lp2p,
             &c_.cesu, &c_.btn_speed, &c_.vt1, &c_.linenametxt, &c_.linenamesearch}) {
        c->set_enabled(false);
    }
    c_.btn_disconn.set_enabled(true);
}

// Reverses set_busy_controls and also clears the connected flag and tray state. It stops rast12,
// statuscheck and datecheck, but leaves dialupstatus, dialupcheck and Timer2 as they are.
void ConnectionController::restore_idle_controls() {
    r_.connection.vpn_connected = false;
    p_.messenger.toolkit().tray_set_connected(false);
    c_.btn_speed.set_enabled(true);
    c_.vt1.set_enabled(true);
    t_.rast12.set_enabled(false);
    t_.statuscheck.set_enabled(false);
    t_.datecheck.set_enabled(false);
    for (Control* c : std::initializer_list<Control*>{
             &c_.IPAddrTxt, &c_.AreaTxt2, &c_.routetype, &c_.btn_conn, &c_.rb_pptp, &c_.rb_lp2p,
             &c_.cesu, &c_.linenametxt, &c_.linenamesearch}) {
        c->set_enabled(true);
    }
    c_.btn_disconn.set_enabled(false);
}

void ConnectionController::btn_connClick() {
    connect(true);
}

// Same connect as btn_connClick, except the auto line change timer is never armed.
void ConnectionController::btn_conn2Click() {
    connect(false);
}

// Four outcomes. A missing key gives the no-L2TP message and false. A stored 1 gives true
// silently. Otherwise 1 is written, the user is told, and preparel2tp runs before true. A failed
// write gives false.
bool ConnectionController::l2tp_ready() {
    auto& store = p_.store;
    if (!store.key_exists(RootKey::LocalMachine, kRasManParametersKey)) {
        p_.messenger.message(p_.messenger.pick(texts::kNoL2tp));
        return false;
    }
    const auto value =
        store.read(RootKey::LocalMachine, kRasManParametersKey, kProhibitIpSecAsConnectReads);
    // An absent value or one that is not a 32-bit number leaves number null, which leads to the
    // write below.
    const auto* number = value ? std::get_if<std::uint32_t>(&*value) : nullptr;
    if (number != nullptr && *number == 1) {
        return true;
    }
    try {
        store.write(RootKey::LocalMachine, kRasManParametersKey, kProhibitIpSecAsConnectReads,
                    StoreValue{std::uint32_t{1}});
        p_.messenger.message(p_.messenger.pick(texts::kL2tpFirstUse));
        show_status(texts::kL2tpSetting);
        preparel2tp();
    } catch (const StoreError&) {
        // Without the switch an L2TP dial cannot succeed: dial PPTP, as when the key is missing.
        p_.messenger.message(p_.messenger.pick(texts::kNoL2tp));
        return false;
    }
    return true;
}

void ConnectionController::connect(bool arm_autochange) {
    auto& c = r_.connection;
    const LineNode* focused = c_.vt1.focused();
    // current_node is recorded before any check, so it holds the focused id (0 with none) even
    // when the address is blank.
    c.current_node = focused != nullptr ? focused->id : 0;
    // A blank address only moves the focus; nothing is disabled or hung up yet.
    if (trim(c_.IPAddrTxt.value()).empty()) {
        c_.window.set_focus(&c_.IPAddrTxt);
        return;
    }
    set_busy_controls();
    c.vpn_connected = false;
    // Any entry of an earlier dial is hung up before the new line is resolved.
    hangup_entry();

    // The focused node's whole record is built now and handed to dial_line with the area, the
    // typed address and the deployment's scramble setting.
    const std::optional<ps> record =
        focused != nullptr ? std::optional<ps>(c_.vt1.record(*focused)) : std::nullopt;
    const auto line =
        dial_line(r_.session.line_catalogue, c_.AreaTxt2.value(), c_.IPAddrTxt.value(),
                  record ? &*record : nullptr, p_.deployment.scramble);
    if (!line) {
        p_.messenger.message(p_.messenger.pick(texts::kNoLineRecord));
        return;
    }

    c_.statuslabel.set_caption(p_.messenger.pick(texts::kConnectingLabel));
    c_.StatusBar1.set_caption(p_.messenger.pick(texts::kConnectingPanel));
    c_.linelabel.set_caption(p_.messenger.pick(texts::kLinePrefix) + c_.IPAddrTxt.value());

    bool pptp = c_.rb_pptp.checked();
    // L2TP is only dialled when l2tp_ready agrees; otherwise the dial quietly becomes PPTP.
    if (c_.rb_lp2p.checked() && !l2tp_ready()) {
        pptp = true;
        // The panel names the protocol that is dialled, not the one that was asked for.
        c_.protocollabel.set_caption(p_.messenger.pick(texts::kProtocolPptp));
    }
    fill_dial_entry(ras_entry, DialEntryChoice{line->server, !pptp, c_.sCheckBox1.checked(),
                                               p_.messenger.pick(pptp ? texts::kDevicePptp
                                                                      : texts::kDeviceL2tp)});
    ras_entry.PBLocation = 1;
    c.server_ip = line->server;

    // On false the user has already been told and the connection torn down.
    if (!choose_dial_credentials(line->type, line->server)) {
        return;
    }
    // One clock reading feeds both the entry name and the unique id.
    const std::int64_t now = p_.loop.wall_clock_ms();
    c.entry_name = make_entry_name(now);
    c.unique_id = make_unique_id(now, p_.random_digit);

    // The route list goes in once per connection; redials and failed starts keep it.
    if (!c.routes_applied) {
        // Routes load when the first route type is chosen or the box has text. routes_applied is
        // set either way, so a skipped load is not retried this connection.
        if (c_.routetype.item_index() == 0 || !c_.routetype.value().empty()) {
            run_ignoring_errors(p_.loadroutetable);
        }
        c.routes_applied = true;
    }
    // Every entry takes the remote default gateway: a full tunnel, guarded from its dial on.
    run_ignoring_errors(p_.tunnel_dialling);

    // A zero from writing all entry properties leads on to the dial properties. A non-zero result
    // from either write aborts the connect.
    int written = ras_entry.PutAllEntryProps(c.entry_name);
    if (written == 0) {
        written = ras_entry.PutDialProps(c.entry_name);
    }
    if (written != 0) {
        p_.messenger.message(p_.messenger.pick(texts::kConnectionHelp));
        btn_disconnClick();
        // A service that refuses this user (the privileged helper, asked through polkit) has a
        // reason the help cannot know: it stays on the status line.
        if (written == ras_error::AccessDenied) {
            // Set after btn_disconnClick, so it is the last caption written to the status line.
            c_.statuslabel.set_caption(p_.messenger.pick(texts::kDialStartError) +
                                       to_text(written) + u"-" + ras_dialer.ErrorText(written));
        }
        return;
    }

    ras_dialer.EntryName = c.entry_name;
    ras_dialer.PBLocation = 1;
    // The handle is reset before dialling, so client_address gives empty text unless ConnectEx has
    // run.
    c.ras_handle = 0;
    int result = ras_dialer.GetDialParams();
    if (result == 0) {
        RasHandle handle = 0;
        result = ras_dialer.ConnectEx(handle);
        c.ras_handle = handle;
    }
    // Either a failed GetDialParams or a failed ConnectEx shows its code and status text, restores
    // the idle controls and hangs the entry up.
    if (result != 0) {
        c_.statuslabel.set_caption(p_.messenger.pick(texts::kDialStartError) + to_text(result) +
                                   u"-" + ras_dialer.StatusStr());
        restore_idle_controls();
        hangup_entry();
        return;
    }
    // Only a started dial arms the monitoring timers; they follow it from here.
    t_.dialupstatus.set_enabled(true);
    t_.Timer2.set_enabled(true);
    t_.rast12.set_enabled(true);
    t_.dialupcheck.set_enabled(true);
    c_.btn_conn.set_enabled(false);
    c_.datalabel.set_caption(u"");
    c.connect_time = to_day_count(p_.loop.wall_clock_ms());

    long long seconds = 0;
    if (arm_autochange && autochange_seconds(seconds)) {
        // Ten seconds of slack are added. For example, 60 seconds gives (60 + 10) * 1000 = 70000
        // ms. The cap of 2000000 gives 2010000000 ms, which still fits an int.
        t_.autochangeline.set_interval(static_cast<int>((seconds + 10) * 1000));
        t_.autochangeline.set_enabled(true);
    }
}

// Returns false, leaving seconds untouched, when the switch is off, the text is empty or not an
// integer, or the value lies outside 30 to 2000000.
bool ConnectionController::autochange_seconds(long long& seconds) const {
    const auto& s = r_.settings;
    if (!flag_on(s.autochange_on) || s.autochange_secs.empty()) {
        return false;
    }
    const auto value = to_int(trim(s.autochange_secs));
    // A huge value would overflow the timer's interval; it cannot be meant.
    if (!value || *value < 30 || *value > 2000000) {
        return false;
    }
    seconds = *value;
    return true;
}

bool ConnectionController::choose_dial_credentials(const text& line_type, const text& server_ip) {
    auto& session = r_.session;
    SessionDigests digests;
    digests.link_digest1 = session.link_digest1;
    digests.link_digest2 = session.link_digest2;
    // The check code is computed and stored in the session before the credentials are chosen,
    // since the line info request sends it.
    session.check_code = check_code(digests, p_.deployment.digests);

    // Credentials known from the line type are used directly. Only when none apply is the account
    // host asked for this server.
    auto choice = credentials_by_type(line_type, session.user_name, session.user_pass);
    if (!choice) {
        const text reply =
            request_line_info(p_.http, {session.account_host, server_ip, session.user_name,
                                        session.user_pass, session.check_code});
        p_.loop.process_pending();
        // Here the status line is written after btn_disconnClick, so the network text is what
        // remains shown.
        if (reply.empty()) {
            btn_disconnClick();
            c_.statuslabel.set_caption(p_.messenger.pick(texts::kNetworkPoor));
            return false;
        }
        choice = read_line_info_reply(reply, session.user_name, session.user_pass, p_.deployment);
        if (!choice) {
            p_.messenger.message(p_.messenger.pick(texts::kUnableToQuery));
            btn_disconnClick();
            return false;
        }
    }
    ras_entry.UserName = choice->user;
    ras_entry.Password = choice->password;
    r_.connection.own_credentials = choice->own_credentials;
    return true;
}

text ConnectionController::client_address() {
    // A handle of 0 means no dial was started for this connection.
    if (r_.connection.ras_handle == 0) {
        return {};
    }
    return ras_dialer.ClientAddress(r_.connection.ras_handle);
}

}  // namespace qor
