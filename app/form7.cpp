/*
 * Loads, shows, checks and saves the preferences window. open_preferences builds a TForm7, then
 * runs FormCreate. FormCreate's four guarded group loads copy stored values from the preferences
 * key into the controls and into app.settings as "2"/"1" flags. The window is then shown modally;
 * FormShow sets the captions, compacts the layout and locks groups while a VPN connection is up.
 * On OK, the DNS action runs first, then checks_pass, then three guarded blocks write the store
 * and refresh app.settings. The hotkey is applied again on both load and save.
 */
#include "app/form7.h"

#include "app/application.h"
#include "app/form7_texts.h"
#include "app/frmmain.h"
#include "hostnet/dns_config.h"
#include "platform/hotkey.h"
#include "platform/settings_store.h"
#include "platform/toolkit.h"
#include "wire/request_helper.h"
#include "wire/transforms.h"

namespace qor {

namespace texts = form7_texts;

namespace {
// The one store key under which every preference value in this file is read and written.
constexpr char16_t kPreferencesKey[] = u"Software\\roriviv";
// Added to the hotkey id to get the atom that release_hotkey deletes. For example, id 5 gives atom
// 0xC005.
constexpr std::uint16_t kFirstStringAtom = 0xC000;
// Smallest accepted line-change interval in seconds, so 29 is refused and 30 passes.
constexpr long long kShortestInterval = 30;
constexpr long long kShortestRedial = 15;

// The settings record stores switches as text: "2" for on and "1" for off.
text flag(bool on) {
    return on ? u"2" : u"1";
}

// Runs one guarded group or block: a store error ends only that part.
template <typename Fn>
void guarded(Fn&& fn) {
    // Catches only StoreError. Any other exception still leaves the load or save step.
    try {
        fn();
    } catch (const StoreError&) {
    }
}
}  // namespace

// Swallows every error so that turning off a hotkey that was never registered is harmless.
void release_hotkey(Hotkeys& hotkeys, const Tsettings& settings) {
    try {
        hotkeys.unregister_hotkey(settings.hotkey_id);
        hotkeys.delete_atom(static_cast<std::uint16_t>(settings.hotkey_id + kFirstStringAtom));
    } catch (...) {
    }
}

TForm7::TForm7(Application& application) : app(application) {
    set_caption(u"设置");
    sGroupBox1.set_caption(u"自动换IP");
    aclcheck.set_caption(texts::aclcheck.zh);
    acltime.set_text(u"180");
    sLabel1.set_caption(u"时间间隔:");
    sLabel2.set_caption(texts::kSeconds.zh);
    acldelcheck.set_caption(texts::kCleanBrowser.zh);
    sGroupBox2.set_caption(texts::sGroupBox2.zh);
    shortcutkeycheck.set_caption(texts::shortcutkeycheck.zh);
    // The combo lists every name in kHotkeyKeys. F6 is preselected until a stored name replaces
    // it.
    std::vector<text> keys;
    for (const auto& key : kHotkeyKeys) {
        keys.emplace_back(key.name);
    }
    shortcutname.set_items(std::move(keys));
    shortcutname.set_text(u"F6");
    shortcutdelcheck.set_caption(texts::kCleanBrowser.zh);
    sGroupBox3.set_caption(texts::sGroupBox3.zh);
    redialcheck.set_caption(texts::redialcheck.zh);
    redialtime.set_text(u"30");
    redialtime.set_hint(u"30");
    sLabel3.set_caption(u"重拨间隔时间:");
    sLabel4.set_caption(texts::kSeconds.zh);
    sGroupBox4.set_caption(u"其它设置");
    taskmincheck.set_caption(texts::taskmincheck.zh);
    sGroupBox5.set_caption(texts::sGroupBox5.zh);
    make_radio_group({&sRadioButton1, &sRadioButton2, &sRadioButton3, &sRadioButton4,
                      &sRadioButton5, &sRadioButton6});
    sRadioButton1.set_checked(true);
    sRadioButton5.set_hint(
        u"此DNS拦截钓鱼、病毒、木马等网站  增强网银、证券、购物、游戏、隐私信息安全");
    // Default text for the custom DNS choice. It is only used when sRadioButton6 is picked on OK.
    dnsiptxt.set_text(u"202.96.128.86,202.96.134.33");
    dnsiptxt.set_hint(u"输入你想设置的DNS服务器IP地址，2个地址之间用逗号分开");
    sButton1.set_caption(texts::sButton1.zh);
    sButton2.set_caption(texts::sButton2.zh);
    sButton1.on_click = [this] { sButton1Click(); };
    sButton2.on_click = [this] { sButton2Click(); };
    Tfrmmain* main = app.frmmain();
    // Without a main window or its DNS subsystem, both writers stay empty and dns_action skips
    // them.
    if (main != nullptr && main->subsystems.dns != nullptr) {
        setlocaldns = [main](const text& pair) { main->dns().setlocaldns(pair); };
        setvpndns = [main](const text& pair) { main->dns().setvpndns(pair); };
    }
}

// --- load step

void TForm7::FormCreate() {
    // Each group has its own guard, so a store error in one group still lets the later groups
    // load.
    guarded([this] { load_hotkey_group(); });
    guarded([this] { load_autochange_group(); });
    guarded([this] { load_redial_group(); });
    guarded([this] { load_tray_group(); });
}

void TForm7::load_hotkey_group() {
    strings4 reg(app.platform.http, app.platform.store);
    reg.open_key(kPreferencesKey, true);
    reg.set_value_name(u"shortcutdelcheck");
    shortcutdelcheck.set_checked(reg.read_bool());
    reg.set_value_name(u"shortcutkeycheck");
    // The stored name is read only when the hotkey was on. Otherwise the combo keeps F6 or its
    // current text.
    const bool stored_on = reg.read_bool();
    shortcutkeycheck.set_checked(stored_on);
    if (stored_on) {
        reg.set_value_name(u"shortcutname");
        shortcutname.set_text(reg.read_string(false));
    }
    // Registers the hotkey, or releases it, right away, even though this window may never be
    // shown.
    apply_hotkey();
    app.settings.hotkey_clean = flag(shortcutdelcheck.checked());
}

void TForm7::apply_hotkey() {
    auto& s = app.settings;
    if (shortcutkeycheck.checked()) {
        s.hotkey_on = u"2";
        s.hotkey_name = shortcutname.value();
        // hotkey_virtual_key returns 0 for a name it does not know; then hotkey_on is still "2"
        // but nothing is registered.
        if (const std::uint16_t key = hotkey_virtual_key(s.hotkey_name); key != 0) {
            if (Tfrmmain* main = app.frmmain()) {
                main->SetHotKeyClick(key);
            }
        }
    } else {
        s.hotkey_on = u"1";
        // Uses the hotkey_id already in settings, so the hotkey registered last time is the one
        // released.
        release_hotkey(app.platform.hotkeys, s);
    }
}

void TForm7::load_autochange_group() {
    strings4 reg(app.platform.http, app.platform.store);
    reg.open_key(kPreferencesKey, true);
    reg.set_value_name(u"acldelcheck");
    acldelcheck.set_checked(reg.read_bool());
    reg.set_value_name(u"aclcheck");
    const bool stored_on = reg.read_bool();
    aclcheck.set_checked(stored_on);
    if (stored_on) {
        reg.set_value_name(u"acltime");
        acltime.set_text(reg.read_string(false));
    }
    // Reads the checkbox, not stored_on, though the two are equal right after set_checked.
    if (aclcheck.checked()) {
        app.settings.autochange_on = u"2";
        app.settings.autochange_secs = acltime.value();
    } else {
        app.settings.autochange_on = u"1";
    }
    // The cleaning flag is set whether or not the timed change is on.
    app.settings.autochange_clean = flag(acldelcheck.checked());
}

void TForm7::load_redial_group() {
    strings4 reg(app.platform.http, app.platform.store);
    reg.open_key(kPreferencesKey, true);
    reg.set_value_name(u"redialcheck");
    const bool stored_on = reg.read_bool();
    redialcheck.set_checked(stored_on);
    if (stored_on) {
        reg.set_value_name(u"redialtime");
        redialtime.set_text(reg.read_string(false));
    }
    // autochange_secs and redial_secs keep the box text unchecked; only OK tests that it is a
    // whole number.
    if (redialcheck.checked()) {
        app.settings.redial_on = u"2";
        app.settings.redial_secs = redialtime.value();
    } else {
        app.settings.redial_on = u"1";
    }
}

void TForm7::load_tray_group() {
    strings4 reg(app.platform.http, app.platform.store);
    reg.open_key(kPreferencesKey, true);
    // A first run with no stored value defaults to minimising to the tray.
    if (reg.value_exists(u"taskmincheck")) {
        reg.set_value_name(u"taskmincheck");
        taskmincheck.set_checked(reg.read_bool());
    } else {
        taskmincheck.set_checked(true);
    }
    app.settings.tray_min_on = flag(taskmincheck.checked());
}

// --- show step

void TForm7::FormShow() {
    const auto& tr = app.platform.traditional;
    const auto pick = [this](const TextPair& pair) { return app.pick(pair); };
    // Labels whose Traditional form is made from a variant of the Simplified text.
    const auto pick_label = [&](const TextPair& pair, const char16_t* for_traditional) {
        // In Traditional mode, the two interval labels are converted from their own Simplified
        // variant instead of being taken from the pair.
        return app.session.lang_code == kLangTraditional ? tr.to_traditional(for_traditional)
                                                         : pick(pair);
    };
    set_caption(pick(texts::kCaption));
    sGroupBox1.set_caption(pick(texts::sGroupBox1));
    aclcheck.set_caption(pick(texts::aclcheck));
    sLabel1.set_caption(pick_label(texts::sLabel1, texts::sLabel1_for_traditional));
    sLabel2.set_caption(pick(texts::kSeconds));
    acldelcheck.set_caption(pick(texts::kCleanBrowser));
    sGroupBox2.set_caption(pick(texts::sGroupBox2));
    shortcutkeycheck.set_caption(pick(texts::shortcutkeycheck));
    shortcutdelcheck.set_caption(pick(texts::kCleanBrowser));
    sGroupBox3.set_caption(pick(texts::sGroupBox3));
    redialcheck.set_caption(pick(texts::redialcheck));
    sLabel3.set_caption(pick_label(texts::sLabel3, texts::sLabel3_for_traditional));
    sLabel4.set_caption(pick(texts::kSeconds));
    sGroupBox4.set_caption(pick(texts::sGroupBox4));
    taskmincheck.set_caption(pick(texts::taskmincheck));
    sGroupBox5.set_caption(pick(texts::sGroupBox5));
    sRadioButton1.set_caption(pick(texts::sRadioButton1));
    sRadioButton2.set_caption(pick(texts::sRadioButton2));
    sRadioButton3.set_caption(pick(texts::sRadioButton3));
    sRadioButton4.set_caption(pick(texts::sRadioButton4));
    sRadioButton5.set_caption(pick(texts::sRadioButton5));
    sRadioButton6.set_caption(pick(texts::sRadioButton6));
    sButton1.set_caption(pick(texts::sButton1));
    sButton2.set_caption(pick(texts::sButton2));

    // Any switch value other than "2" hides the line-change and hotkey groups. It also moves
    // place4 up from top 130 to 8, place3 left from 300 to 12, and place5 up to top 8.
    if (app.session.ipchange_switch != u"2") {
        sGroupBox1.set_visible(false);
        sGroupBox2.set_visible(false);
        place4.top = place3.top;
        place3.left = place1.left;
        place5.top = place1.top;
    } else {
        sGroupBox1.set_visible(true);
        sGroupBox2.set_visible(true);
    }

    // While a VPN connection is up, every group except DNS is locked and its labels greyed, so
    // only the DNS choice and the buttons stay usable.
    if (app.connection.vpn_connected) {
        for (Control* c : std::initializer_list<Control*>{
                 &sGroupBox1, &aclcheck, &acltime, &sLabel1, &sLabel2, &acldelcheck, &sGroupBox2,
                 &shortcutkeycheck, &shortcutname, &shortcutdelcheck, &sGroupBox3, &redialcheck,
                 &redialtime, &sLabel3, &sLabel4, &sGroupBox4, &taskmincheck}) {
            c->set_enabled(false);
        }
        for (Label* l : {&sLabel1, &sLabel2, &sLabel3, &sLabel4}) {
            l->set_font_colour(kInactiveBorderColour);
        }
    }

    // The flag is kept on the application, so the notice appears once per run even though each
    // opening builds a new window.
    if (!app.platform.hotkeys.available() && !app.hotkey_unavailable_told) {
        app.hotkey_unavailable_told = true;
        app.message(pick(texts::kHotkeyUnavailable), MessageButtons::Ok, MessageIcon::Information);
    }
}

void TForm7::show_modal() {
    FormShow();
    app.platform.toolkit.show_modal(*this);
}

// --- OK and Cancel

void TForm7::dns_action() {
    // Skips an empty writer and swallows its errors, so a failed DNS write never stops OK.
    const auto call = [](const std::function<void(const text&)>& write, const text& pair) {
        if (write) {
            try {
                write(pair);
            } catch (...) {
            }
        }
    };
    const auto set_both = [&](const text& pair) {
        call(setlocaldns, pair);
        call(setvpndns, pair);
    };
    // sRadioButton1 matches no branch, so it changes nothing.
    const DnsState& state = app.dns_state;
    if (sRadioButton2.checked()) {
        // Restoring happens only after an earlier change was recorded. Saved source "2" writes the
        // saved pair back, source "3" writes "aa", and any other source writes nothing.
        if (state.dns_changed != u"2") {
            return;
        }
        if (state.saved_dns_source == u"2") {
            call(setlocaldns, state.saved_dns);
        } else if (state.saved_dns_source == u"3") {
            call(setlocaldns, u"aa");
        }
    } else if (sRadioButton3.checked()) {
        // Choices 3 to 5 write a fixed server pair to both the local and the VPN adapter.
        set_both(u"8.8.8.8,8.8.4.4");
    } else if (sRadioButton4.checked()) {
        set_both(u"208.67.222.222,208.67.220.220");
    } else if (sRadioButton5.checked()) {
        set_both(u"114.114.114.119,114.114.115.119");
    } else if (sRadioButton6.checked() && !dnsiptxt.value().empty()) {
        set_both(dnsiptxt.value());
    }
}

// Shows the message, moves focus to the control and returns false, so each check ends checks_pass.
bool TForm7::refuse(const TextPair& message, Control& focus) {
    app.message(app.pick(message));
    set_focus(&focus);
    return false;
}

bool TForm7::checks_pass() {
    if (sRadioButton6.checked() && dnsiptxt.value().empty()) {
        return refuse(texts::kDnsEmpty, dnsiptxt);
    }
    // Timed change and redial cannot both be on. Focus goes to the timed-change box.
    if (aclcheck.checked() && redialcheck.checked()) {
        return refuse(texts::kBothOn, aclcheck);
    }
    // An interval that is no whole number is refused with its text quoted.
    const auto whole = [this](Edit& edit) -> std::optional<long long> {
        // A failed parse quotes the text between the two fragments, so "abc" is shown inside the
        // message with "abc" as typed.
        const auto value = to_int(edit.value());
        if (!value) {
            app.message(app.pick(texts::kNotWholeBefore) + edit.value() +
                        app.pick(texts::kNotWholeAfter));
            set_focus(&edit);
        }
        return value;
    };
    // Both intervals are checked even when their option is off, so a bad number in a disabled box
    // still keeps the window open.
    if (acltime.value().empty()) {
        return refuse(texts::kIntervalEmpty, acltime);
    }
    const auto interval = whole(acltime);
    if (!interval) {
        return false;
    }
    // Redial has its own, lower limit: "14" is refused there and "15" passes.
    if (*interval < kShortestInterval) {
        return refuse(texts::kIntervalShort, acltime);
    }
    if (redialtime.value().empty()) {
        return refuse(texts::kRedialEmpty, redialtime);
    }
    const auto redial = whole(redialtime);
    if (!redial) {
        return false;
    }
    if (*redial < kShortestRedial) {
        return refuse(texts::kRedialShort, redialtime);
    }
    return true;
}

void TForm7::save_hotkey_block() {
    strings4 reg(app.platform.http, app.platform.store);
    reg.open_key(kPreferencesKey, true);
    reg.set_value_name(u"shortcutdelcheck");
    reg.write_bool(shortcutdelcheck.checked());
    reg.set_value_name(u"shortcutkeycheck");
    reg.write_bool(shortcutkeycheck.checked());
    reg.set_value_name(u"shortcutname");
    // The name is saved even when the hotkey is off, so the next load finds it if the hotkey is
    // turned back on.
    reg.write_string(shortcutname.value());
    // Applies the hotkey again from the new checkbox and name. If the store write throws first,
    // this step is skipped.
    apply_hotkey();
}

void TForm7::save_autochange_block() {
    strings4 reg(app.platform.http, app.platform.store);
    reg.open_key(kPreferencesKey, true);
    // The tray choice is saved in this block; the tray_min_on flag is set in sButton1Click.
    reg.set_value_name(u"taskmincheck");
    reg.write_bool(taskmincheck.checked());
    reg.set_value_name(u"acldelcheck");
    reg.write_bool(acldelcheck.checked());
    reg.set_value_name(u"aclcheck");
    reg.write_bool(aclcheck.checked());
    reg.set_value_name(u"acltime");
    reg.write_string(acltime.value());
    if (aclcheck.checked()) {
        app.settings.autochange_on = u"2";
        app.settings.autochange_secs = acltime.value();
    } else {
        app.settings.autochange_on = u"1";
    }
}

void TForm7::save_redial_block() {
    strings4 reg(app.platform.http, app.platform.store);
    reg.open_key(kPreferencesKey, true);
    reg.set_value_name(u"redialcheck");
    reg.write_bool(redialcheck.checked());
    reg.set_value_name(u"redialtime");
    reg.write_string(redialtime.value());
    if (redialcheck.checked()) {
        app.settings.redial_on = u"2";
        app.settings.redial_secs = redialtime.value();
    } else {
        app.settings.redial_on = u"1";
    }
}

void TForm7::sButton1Click() {
    // Runs before the checks, so the chosen DNS servers are written even when a check then keeps
    // the window open.
    dns_action();
    if (!checks_pass()) {
        return;
    }
    guarded([this] { save_hotkey_block(); });
    // Set outside the guard, so the settings record follows the checkboxes even when the store
    // write fails.
    app.settings.hotkey_clean = flag(shortcutdelcheck.checked());
    guarded([this] { save_autochange_block(); });
    app.settings.autochange_clean = flag(acldelcheck.checked());
    app.settings.tray_min_on = flag(taskmincheck.checked());
    guarded([this] { save_redial_block(); });
    // Reached only after all three blocks have run, whatever the store did.
    set_modal_result(ModalResult::Ok);
    set_visible(false);
}

void TForm7::sButton2Click() {
    set_modal_result(ModalResult::Cancel);
    set_visible(false);
}

void open_preferences(Application& app) {
    TForm7 dialog(app);
    // FormCreate must run before show_modal, so the controls show the stored values instead of the
    // constructor's defaults.
    dialog.FormCreate();
    dialog.show_modal();
}

}  // namespace qor
