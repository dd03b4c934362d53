// The connect: from the selected line to a dial under way, with the monitoring timers armed.

#include <exception>

#include "app/application.h"
#include "app/frmmain.h"
#include "connection/connection_controller.h"
#include "connection/connection_texts.h"
#include "connection/dial_credentials.h"
#include "connection/entry_naming.h"
#include "platform/event_loop.h"
#include "wire/digests.h"
#include "wire/transforms.h"

namespace qor {

namespace texts = connection_texts;

namespace {
constexpr Colour kRed = 0xFF0000;
constexpr text_view kProhibitIpSecAsConnectReads = u"ProhibitIpSec";

void run_ignoring_errors(const std::function<void()>& step) {
    if (!step) {
        return;
    }
    try {
        step();
    } catch (const std::exception&) {
    }
}
}  // namespace

ConnectionController::ConnectionController(Application& app, Tfrmmain& window,
                                           ConnectionServices services)
    : ras_entry(services.dialup),
      ras_dialer(services.dialup),
      ras_stats(services.dialup),
      app_(app),
      w_(window),
      services_(std::move(services)) {
    w_.dialupstatus.set_on_tick([this] { dialupstatusTimer(); });
    w_.dialupcheck.set_on_tick([this] { dialupcheckTimer(); });
    w_.rast12.set_on_tick([this] { rast12Timer(); });
    w_.autodialstatus.set_on_tick([this] { autodialstatusTimer(); });
    w_.autochangeline.set_on_tick([this] { autochangelineTimer(); });
    w_.onechangetime.set_on_tick([this] { onechangetimeTimer(); });
    services_.hotkeys.on_hotkey = [this](int id) { HotKeyDown(id); };
}

ConnectionController::~ConnectionController() {
    services_.hotkeys.on_hotkey = nullptr;
    for (Timer* timer : {&w_.dialupstatus, &w_.dialupcheck, &w_.rast12, &w_.autodialstatus,
                         &w_.autochangeline, &w_.onechangetime}) {
        timer->set_enabled(false);
        timer->set_on_tick({});
    }
}

void ConnectionController::show_status(const TextPair& pair, bool red) {
    if (red) {
        w_.statuslabel.set_font_colour(kRed);
    }
    w_.statuslabel.set_caption(app_.pick(pair));
}

void ConnectionController::rb_lp2pClick() {
    w_.protocollabel.set_caption(app_.pick(texts::kProtocolL2tp));
}

void ConnectionController::rb_pptpClick() {
    w_.protocollabel.set_caption(app_.pick(texts::kProtocolPptp));
}

void ConnectionController::set_busy_controls() {
    for (Control* c : std::initializer_list<Control*>{
             &w_.IPAddrTxt, &w_.AreaTxt2, &w_.routetype, &w_.btn_conn, &w_.rb_pptp, &w_.rb_lp2p,
             &w_.cesu, &w_.btn_speed, &w_.vt1, &w_.linenametxt, &w_.linenamesearch}) {
        c->set_enabled(false);
    }
    w_.btn_disconn.set_enabled(true);
}

void ConnectionController::restore_idle_controls() {
    app_.connection.vpn_connected = false;
    w_.btn_speed.set_enabled(true);
    w_.vt1.set_enabled(true);
    w_.rast12.set_enabled(false);
    w_.statuscheck.set_enabled(false);
    w_.datecheck.set_enabled(false);
    for (Control* c : std::initializer_list<Control*>{
             &w_.IPAddrTxt, &w_.AreaTxt2, &w_.routetype, &w_.btn_conn, &w_.rb_pptp, &w_.rb_lp2p,
             &w_.cesu, &w_.linenametxt, &w_.linenamesearch}) {
        c->set_enabled(true);
    }
    w_.btn_disconn.set_enabled(false);
}

void ConnectionController::btn_connClick() {
    connect(true);
}

void ConnectionController::btn_conn2Click() {
    connect(false);
}

bool ConnectionController::l2tp_ready() {
    auto& store = app_.platform.store;
    if (!store.key_exists(RootKey::LocalMachine, kRasManParametersKey)) {
        app_.message(app_.pick(texts::kNoL2tp));
        return false;
    }
    const auto value =
        store.read(RootKey::LocalMachine, kRasManParametersKey, kProhibitIpSecAsConnectReads);
    const auto* number = value ? std::get_if<std::uint32_t>(&*value) : nullptr;
    if (number != nullptr && *number == 1) {
        return true;
    }
    try {
        store.write(RootKey::LocalMachine, kRasManParametersKey, kProhibitIpSecAsConnectReads,
                    StoreValue{std::uint32_t{1}});
        app_.message(app_.pick(texts::kL2tpFirstUse));
        show_status(texts::kL2tpSetting);
        preparel2tp();
    } catch (const StoreError&) {
        // Without the switch an L2TP dial cannot succeed: dial PPTP, as when the key is missing.
        app_.message(app_.pick(texts::kNoL2tp));
        return false;
    }
    return true;
}

void ConnectionController::connect(bool arm_autochange) {
    auto& c = app_.connection;
    const LineNode* focused = w_.vt1.focused();
    c.current_node = focused != nullptr ? focused->id : 0;
    if (trim(w_.IPAddrTxt.value()).empty()) {
        w_.set_focus(&w_.IPAddrTxt);
        return;
    }
    set_busy_controls();
    c.vpn_connected = false;
    hangup_entry();

    const text record =
        app_.session.line_catalogue.value(w_.AreaTxt2.value(), w_.IPAddrTxt.value());
    if (record.empty()) {
        app_.message(app_.pick(texts::kNoLineRecord));
        return;
    }
    const auto fields = split_fields<5>(record, u",");
    const text server = unscramble3(fields[0], app_.platform.deployment.scramble);
    const text line_type = fields[3];

    w_.statuslabel.set_caption(app_.pick(texts::kConnectingLabel));
    w_.StatusBar1.set_caption(app_.pick(texts::kConnectingPanel));
    w_.linelabel.set_caption(app_.pick(texts::kLinePrefix) + w_.IPAddrTxt.value());

    ras_entry.PPPDefault();
    ras_entry.PBLocation = 1;
    bool pptp = w_.rb_pptp.checked();
    if (w_.rb_lp2p.checked() && !l2tp_ready()) {
        pptp = true;
    }
    ras_entry.DeviceName = app_.pick(pptp ? texts::kDevicePptp : texts::kDeviceL2tp);
    ras_entry.VpnStrategy = pptp ? VpnStrategy::vpnPptpOnly : VpnStrategy::vpnL2tpOnly;
    ras_entry.DeviceType = u"vpn";
    ras_entry.bPreviewUserPw = true;
    ras_entry.bPreviewPhoneNumber = true;
    ras_entry.LocalPhoneNumber = server;
    c.server_ip = server;

    if (!choose_dial_credentials(line_type, server)) {
        return;
    }
    const std::int64_t now = app_.platform.loop.wall_clock_ms();
    c.entry_name = make_entry_name(now);
    c.unique_id = make_unique_id(now, services_.random_digit);

    ras_entry.bRequireDataEncryption = true;
    ras_entry.bPromoteAlternates = false;
    ras_entry.bHeaderCompression = true;
    ras_entry.bRequireEncryptedPassword = true;
    if (w_.sCheckBox1.checked() && ras_entry.DeviceName == app_.pick(texts::kDevicePptp)) {
        ras_entry.EncryptionType = EncryptionType::encrypt128bit;
        ras_entry.bRequireMsCHAP2 = true;
    } else {
        ras_entry.EncryptionType = EncryptionType::encryptOptional;
        ras_entry.bRequirePAP = true;
        ras_entry.bRequireCHAP = true;
        ras_entry.bRequireMsCHAP = true;
        ras_entry.bRequireMsCHAP2 = true;
    }
    ras_entry.bSoftwareCompression = true;
    ras_entry.bCustom = true;
    ras_entry.PType = EntryType::typeVNP;

    // The route list goes in once per connection; redials and failed starts keep it.
    if (!c.routes_applied) {
        if (w_.routetype.item_index() == 0 || !w_.routetype.value().empty()) {
            run_ignoring_errors(services_.loadroutetable);
        }
        c.routes_applied = true;
    }

    if (ras_entry.PutAllEntryProps(c.entry_name) != 0 ||
        ras_entry.PutDialProps(c.entry_name) != 0) {
        app_.message(app_.pick(texts::kConnectionHelp));
        btn_disconnClick();
        return;
    }

    ras_dialer.EntryName = c.entry_name;
    ras_dialer.PBLocation = 1;
    c.ras_handle = 0;
    int result = ras_dialer.GetDialParams();
    if (result == 0) {
        RasHandle handle = 0;
        result = ras_dialer.ConnectEx(handle);
        c.ras_handle = handle;
    }
    if (result != 0) {
        w_.statuslabel.set_caption(app_.pick(texts::kDialStartError) + to_text(result) + u"-" +
                                   ras_dialer.StatusStr());
        restore_idle_controls();
        hangup_entry();
        return;
    }
    w_.dialupstatus.set_enabled(true);
    w_.Timer2.set_enabled(true);
    w_.rast12.set_enabled(true);
    w_.dialupcheck.set_enabled(true);
    w_.btn_conn.set_enabled(false);
    w_.datalabel.set_caption(u"");
    c.connect_time = to_day_count(app_.platform.loop.wall_clock_ms());

    long long seconds = 0;
    if (arm_autochange && autochange_seconds(seconds)) {
        w_.autochangeline.set_interval(static_cast<int>((seconds + 10) * 1000));
        w_.autochangeline.set_enabled(true);
    }
}

bool ConnectionController::autochange_seconds(long long& seconds) const {
    const auto& s = app_.settings;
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
    auto& session = app_.session;
    SessionDigests digests;
    digests.link_digest1 = session.link_digest1;
    digests.link_digest2 = session.link_digest2;
    session.check_code = check_code(digests, app_.platform.deployment.digests);

    auto choice = credentials_by_type(line_type, session.user_name, session.user_pass);
    if (!choice) {
        const text reply = request_line_info(app_.platform.http,
                                             {session.account_host, server_ip, session.user_name,
                                              session.user_pass, session.check_code});
        app_.platform.loop.process_pending();
        if (reply.empty()) {
            btn_disconnClick();
            w_.statuslabel.set_caption(app_.pick(texts::kNetworkPoor));
            return false;
        }
        choice = read_line_info_reply(reply, session.user_name, session.user_pass,
                                      app_.platform.deployment);
        if (!choice) {
            app_.message(app_.pick(texts::kUnableToQuery));
            btn_disconnClick();
            return false;
        }
    }
    ras_entry.UserName = choice->user;
    ras_entry.Password = choice->password;
    app_.connection.own_credentials = choice->own_credentials;
    return true;
}

}  // namespace qor
