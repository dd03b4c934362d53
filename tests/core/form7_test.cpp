// The preferences window: the load step at start and at each opening, the show step, and the OK
// step's DNS action, refusals and saves.

#include <gtest/gtest.h>

#include "app/form7.h"
#include "app/form7_texts.h"
#include "model_fixture.h"
#include "platform/settings_store.h"

namespace qor::test {
namespace {

namespace texts = form7_texts;
// The store key under the current user where every setting of this window is kept.
constexpr char16_t kKey[] = u"Software\\roriviv";

class Form7Test : public ModelTest {
protected:
    // Flags are stored as 32-bit values, 1 for on and 0 for off; texts are stored as text values.
    void store_flag(const char16_t* name, bool on) {
        store.create_key(RootKey::CurrentUser, kKey);
        store.write(RootKey::CurrentUser, kKey, name, StoreValue{std::uint32_t{on ? 1u : 0u}});
    }
    void store_text(const char16_t* name, const text& value) {
        store.create_key(RootKey::CurrentUser, kKey);
        store.write(RootKey::CurrentUser, kKey, name, StoreValue{value});
    }
    std::optional<StoreValue> stored(const char16_t* name) {
        return store.read(RootKey::CurrentUser, kKey, name);
    }
    // A fresh dialog whose DNS writes are recorded, with the load step run.
    std::unique_ptr<TForm7> dialog() {
        auto d = std::make_unique<TForm7>(*app);
        d->setlocaldns = [this](const text& pair) { dns_log.push_back(u"local " + pair); };
        d->setvpndns = [this](const text& pair) { dns_log.push_back(u"vpn " + pair); };
        d->FormCreate();
        return d;
    }
    std::vector<text> dns_log;
};

// In settings, "1" means off and "2" means on. With an empty store, every flag is off except tray
// minimising, and the texts are empty. The dialog then shows its own defaults: F6, 180, 30 and the
// first DNS choice.
TEST_F(Form7Test, NothingStoredLoadsEveryFlagOffButTheTray) {
    ASSERT_TRUE(start_logged_in());
    const Tsettings& s = app->settings;
    for (const text* f :
         {&s.autochange_on, &s.autochange_clean, &s.hotkey_on, &s.hotkey_clean, &s.redial_on}) {
        EXPECT_EQ(u"1", *f);
    }
    EXPECT_EQ(u"2", s.tray_min_on);
    EXPECT_EQ(u"", s.autochange_secs);
    EXPECT_EQ(u"", s.redial_secs);
    EXPECT_EQ(u"", host.hotkeys.key_of(s.hotkey_id));

    auto d = dialog();
    for (CheckBox* box : {&d->aclcheck, &d->acldelcheck, &d->shortcutkeycheck, &d->shortcutdelcheck,
                          &d->redialcheck}) {
        EXPECT_FALSE(box->checked()) << box->name();
    }
    EXPECT_TRUE(d->taskmincheck.checked());
    EXPECT_EQ(u"F6", d->shortcutname.value());
    EXPECT_EQ(u"180", d->acltime.value());
    EXPECT_EQ(u"30", d->redialtime.value());
    EXPECT_TRUE(d->sRadioButton1.checked());
}

// The app is reset and started again on each pass, so the load step at start reads the store
// afresh. A group's text is taken only while its flag is on; when the flag is off, the settings
// text is empty and the dialog falls back to its defaults.
TEST_F(Form7Test, EachGroupLoadsOnAndOffAndItsTextOnlyWhileOn) {
    for (const bool on : {true, false}) {
        SCOPED_TRACE(on);
        store_flag(u"shortcutkeycheck", on);
        store_text(u"shortcutname", u"F9");
        store_flag(u"shortcutdelcheck", on);
        store_flag(u"aclcheck", on);
        store_text(u"acltime", u"45");
        store_flag(u"acldelcheck", on);
        store_flag(u"redialcheck", on);
        store_text(u"redialtime", u"20");
        store_flag(u"taskmincheck", on);
        app.reset();
        ASSERT_TRUE(start_logged_in());
        const Tsettings& s = app->settings;
        const text f = on ? u"2" : u"1";
        EXPECT_EQ(f, s.hotkey_on);
        EXPECT_EQ(f, s.hotkey_clean);
        EXPECT_EQ(f, s.autochange_on);
        EXPECT_EQ(f, s.autochange_clean);
        EXPECT_EQ(f, s.redial_on);
        EXPECT_EQ(f, s.tray_min_on);
        EXPECT_EQ(on ? u"F9" : u"", s.hotkey_name);
        EXPECT_EQ(on ? u"45" : u"", s.autochange_secs);
        EXPECT_EQ(on ? u"20" : u"", s.redial_secs);
        EXPECT_EQ(on ? u"F9" : u"", host.hotkeys.key_of(s.hotkey_id));

        auto d = dialog();
        EXPECT_EQ(on ? u"F9" : u"F6", d->shortcutname.value());
        EXPECT_EQ(on ? u"45" : u"180", d->acltime.value());
        EXPECT_EQ(on ? u"20" : u"30", d->redialtime.value());
        EXPECT_EQ(on, d->taskmincheck.checked());
    }
}

// The test derives the atom from the hotkey id by adding a fixed offset. The atom must exist while
// the key is registered, and both the key and the atom must be gone once closing the main window
// ends the app.
TEST_F(Form7Test, HotkeyRegisteredAtStartAndReleasedAtClose) {
    store_flag(u"shortcutkeycheck", true);
    store_text(u"shortcutname", u"END");
    ASSERT_TRUE(start_logged_in());
    const int id = app->settings.hotkey_id;
    EXPECT_EQ(u"END", host.hotkeys.key_of(id));
    const auto atom = static_cast<std::uint16_t>(id + 0xC000);
    EXPECT_TRUE(host.hotkeys.atom_exists(atom));

    app->frmmain()->close();
    EXPECT_TRUE(app->exited());
    EXPECT_EQ(u"", host.hotkeys.key_of(id));
    EXPECT_FALSE(host.hotkeys.atom_exists(atom));
}

// Each case triggers its own refusal and, where it can, later ones too, so the expected message
// shows which check comes first. The order is: custom DNS empty, both auto-change and redial on,
// interval empty, interval short (even with auto-change off), redial empty, redial short. A
// refused OK shows one message under the app title, keeps the dialog open with no modal result,
// and stores nothing.
TEST_F(Form7Test, OkRefusesInOrderAndSavesNothing) {
    struct Case {
        const char* what;
        std::function<void(TForm7&)> set_up;
        TextPair message;
    };
    const Case cases[] = {
        {"custom DNS empty, before everything else",
         [](TForm7& d) {
             d.sRadioButton6.set_checked(true);
             d.dnsiptxt.set_text(u"");
             d.aclcheck.set_checked(true);
             d.redialcheck.set_checked(true);
             d.acltime.set_text(u"");
         },
         texts::kDnsEmpty},
        {"both on, before any interval",
         [](TForm7& d) {
             d.aclcheck.set_checked(true);
             d.redialcheck.set_checked(true);
             d.acltime.set_text(u"");
         },
         texts::kBothOn},
        {"interval empty", [](TForm7& d) { d.acltime.set_text(u""); }, texts::kIntervalEmpty},
        {"interval short even while off", [](TForm7& d) { d.acltime.set_text(u"20"); },
         texts::kIntervalShort},
        {"redial empty", [](TForm7& d) { d.redialtime.set_text(u""); }, texts::kRedialEmpty},
        {"redial short", [](TForm7& d) { d.redialtime.set_text(u"10"); }, texts::kRedialShort},
    };
    ASSERT_TRUE(start_logged_in());
    // English is set, so each message is compared with the .en half of its text pair.
    app->session.lang_code = kLangEnglish;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        toolkit.messages.clear();
        auto d = dialog();
        d->set_visible(true);
        c.set_up(*d);
        d->sButton1.click();
        EXPECT_EQ(std::vector<text>{c.message.en}, messages());
        EXPECT_EQ(app->title, toolkit.messages.at(0).caption);
        EXPECT_TRUE(d->visible());
        EXPECT_EQ(ModalResult::None, d->modal_result());
        for (const char16_t* name : {u"shortcutkeycheck", u"aclcheck", u"acltime", u"redialcheck",
                                     u"redialtime", u"taskmincheck"}) {
            EXPECT_FALSE(stored(name)) << to_utf8(name);
        }
    }
}

// The message quotes the entered text in each language's own quote marks. "3O" uses the letter O;
// in the second case only the redial text fails, and in the others only the interval text fails.
TEST_F(Form7Test, IntervalThatIsNoWholeNumberIsRefusedWithItsTextInEachLanguage) {
    ASSERT_TRUE(start_logged_in());
    const struct {
        std::int32_t lang;
        const char16_t* acl;
        const char16_t* redial;
        text expected;
    } cases[] = {
        {kLangEnglish, u"3O", u"30", u"\"3O\" is not a whole number of seconds"},
        {1, u"60", u"1.5", u"“1.5”不是有效的整数秒数，请输入整数"},
        {kLangTraditional, u"abc", u"30", u"“abc”不是有效的整数秒数，請输入整数"},
    };
    for (const auto& c : cases) {
        app->session.lang_code = c.lang;
        toolkit.messages.clear();
        auto d = dialog();
        d->acltime.set_text(c.acl);
        d->redialtime.set_text(c.redial);
        d->sButton1.click();
        EXPECT_EQ(std::vector<text>{c.expected}, messages());
        EXPECT_FALSE(stored(u"acltime"));
    }
}

// A redial time of "10" is refused in every case, yet the chosen DNS action has already run. The
// first choice writes nothing, the next three write a fixed pair to local and then to VPN, and the
// custom choice writes the text box's pair.
TEST_F(Form7Test, DnsActionComesBeforeTheRefusals) {
    ASSERT_TRUE(start_logged_in());
    const struct {
        RadioButton TForm7::*radio;
        std::vector<text> expected;
    } cases[] = {
        {&TForm7::sRadioButton1, {}},
        {&TForm7::sRadioButton3, {u"local 8.8.8.8,8.8.4.4", u"vpn 8.8.8.8,8.8.4.4"}},
        {&TForm7::sRadioButton4,
         {u"local 208.67.222.222,208.67.220.220", u"vpn 208.67.222.222,208.67.220.220"}},
        {&TForm7::sRadioButton5,
         {u"local 114.114.114.119,114.114.115.119", u"vpn 114.114.114.119,114.114.115.119"}},
        {&TForm7::sRadioButton6, {u"local 1.1.1.1,9.9.9.9", u"vpn 1.1.1.1,9.9.9.9"}},
    };
    for (const auto& c : cases) {
        dns_log.clear();
        toolkit.messages.clear();
        auto d = dialog();
        ((*d).*c.radio).set_checked(true);
        d->dnsiptxt.set_text(u"1.1.1.1,9.9.9.9");
        d->redialtime.set_text(u"10");
        d->sButton1.click();
        EXPECT_EQ(c.expected, dns_log);
        EXPECT_EQ(1u, toolkit.messages.size());
        EXPECT_FALSE(stored(u"redialtime"));
    }
    // Restoring the local servers acts only after a change, and never on the VPN adapter.
    const struct {
        const char16_t* changed;
        const char16_t* source;
        std::vector<text> expected;
    } restores[] = {
        {u"1", u"2", {}},
        {u"2", u"2", {u"local 10.1.1.1"}},
        {u"2", u"3", {u"local aa"}},
    };
    // The restore choice does nothing while dns_changed is "1". With source "2" it writes the
    // saved servers to the local adapter. With source "3" it writes the marker "aa", which
    // DnsConfig turns into an empty value.
    for (const auto& r : restores) {
        dns_log.clear();
        app->dns_state = DnsState{u"10.1.1.1", r.source, r.changed};
        auto d = dialog();
        d->sRadioButton2.set_checked(true);
        d->sButton1.click();
        EXPECT_EQ(r.expected, dns_log);
    }
}

// A successful OK shows no message, hides the dialog with result Ok, applies the values to the
// settings and registers the new key. Redial stays off, but its time is still saved, and
// unchecking tray minimising stores 0 and sets "1".
TEST_F(Form7Test, OkSavesEveryValueAndAppliesIt) {
    ASSERT_TRUE(start_logged_in());
    auto d = dialog();
    d->set_visible(true);
    d->shortcutkeycheck.set_checked(true);
    d->shortcutname.set_text(u"F11");
    d->shortcutdelcheck.set_checked(true);
    d->acltime.set_text(u"90");
    d->aclcheck.set_checked(true);
    d->taskmincheck.set_checked(false);
    d->redialtime.set_text(u"25");
    d->sButton1.click();
    EXPECT_TRUE(toolkit.messages.empty());
    EXPECT_FALSE(d->visible());
    EXPECT_EQ(ModalResult::Ok, d->modal_result());

    const Tsettings& s = app->settings;
    EXPECT_EQ(u"2", s.hotkey_on);
    EXPECT_EQ(u"F11", s.hotkey_name);
    EXPECT_EQ(u"2", s.hotkey_clean);
    EXPECT_EQ(u"2", s.autochange_on);
    EXPECT_EQ(u"90", s.autochange_secs);
    EXPECT_EQ(u"1", s.tray_min_on);
    EXPECT_EQ(u"1", s.redial_on);
    EXPECT_EQ(u"F11", host.hotkeys.key_of(s.hotkey_id));
    EXPECT_EQ(StoreValue{std::uint32_t{1}}, *stored(u"shortcutkeycheck"));
    EXPECT_EQ(StoreValue{text(u"F11")}, *stored(u"shortcutname"));
    EXPECT_EQ(StoreValue{text(u"90")}, *stored(u"acltime"));
    EXPECT_EQ(StoreValue{std::uint32_t{0}}, *stored(u"taskmincheck"));
    EXPECT_EQ(StoreValue{text(u"25")}, *stored(u"redialtime"));

    // Switching the hotkey off releases it and still saves the key box's text; the next
    // opening shows "F6", as the name is read only while the hotkey is on.
    auto again = dialog();
    EXPECT_EQ(u"F11", again->shortcutname.value());
    again->shortcutkeycheck.set_checked(false);
    // The values loaded from the earlier save pass every check, so this OK goes through without
    // further edits.
    again->sButton1.click();
    EXPECT_EQ(u"1", s.hotkey_on);
    EXPECT_EQ(u"", host.hotkeys.key_of(s.hotkey_id));
    EXPECT_EQ(StoreValue{text(u"F11")}, *stored(u"shortcutname"));
    EXPECT_EQ(u"F6", dialog()->shortcutname.value());
}

// Cancel hides the dialog with result Cancel and leaves both the store and the settings untouched.
TEST_F(Form7Test, CancelSavesNothing) {
    ASSERT_TRUE(start_logged_in());
    auto d = dialog();
    d->set_visible(true);
    d->redialcheck.set_checked(true);
    d->sButton2.click();
    EXPECT_FALSE(d->visible());
    EXPECT_EQ(ModalResult::Cancel, d->modal_result());
    EXPECT_FALSE(stored(u"redialcheck"));
    EXPECT_EQ(u"1", app->settings.redial_on);
}

// Until FormShow runs, the dialog keeps its design-time captions whatever the language; FormShow
// replaces them with the session language's texts.
TEST_F(Form7Test, ShowStepCaptionsInEachLanguage) {
    ASSERT_TRUE(start_logged_in());
    app->session.ipchange_switch = u"2";
    const struct {
        std::int32_t lang;
        text caption, label1, label3, group4;
    } cases[] = {
        {1, u"高级设置", u"时间间隔为：", u"重拨间隔时间：", u"其它"},
        {kLangEnglish, u"Advanced settings", u"Interval:", u"redial interval:", u"Other"},
        // Traditional from the forms with an ASCII colon.
        {kLangTraditional, u"高级设置", u"時間間隔為:", u"重拨間隔時間:", u"其它"},
    };
    for (const auto& c : cases) {
        app->session.lang_code = c.lang;
        auto d = dialog();
        EXPECT_EQ(u"设置", d->caption());
        EXPECT_EQ(u"时间间隔:", d->sLabel1.caption());
        EXPECT_EQ(u"其它设置", d->sGroupBox4.caption());
        d->FormShow();
        EXPECT_EQ(c.caption, d->caption());
        EXPECT_EQ(c.label1, d->sLabel1.caption());
        EXPECT_EQ(c.label3, d->sLabel3.caption());
        EXPECT_EQ(c.group4, d->sGroupBox4.caption());
    }
    // The English caption keeps its double space as it is.
    EXPECT_EQ(u"Auto clean  IE cache and Cookies when change ip", [&] {
        app->session.lang_code = kLangEnglish;
        auto d = dialog();
        d->FormShow();
        return d->acldelcheck.caption();
    }());
}

// Only a change-ip switch of "2" keeps the full layout. Otherwise groups 1 and 2 are hidden and
// groups 3 to 5 move up: group 3 to group 1's left edge, group 4 to group 3's top, and group 5 to
// group 1's top.
TEST_F(Form7Test, CompactLayoutWithoutTheChangeIpSwitch) {
    ASSERT_TRUE(start_logged_in());
    for (const char16_t* sw : {u"2", u"1", u""}) {
        app->session.ipchange_switch = sw;
        auto d = dialog();
        // A dialog that was never loaded or shown gives the design-time places to compare against.
        const TForm7 design(*app);
        d->FormShow();
        const bool full = text(sw) == u"2";
        EXPECT_EQ(full, d->sGroupBox1.visible());
        EXPECT_EQ(full, d->sGroupBox2.visible());
        if (full) {
            EXPECT_EQ(design.place3, d->place3);
            EXPECT_EQ(design.place4, d->place4);
            EXPECT_EQ(design.place5, d->place5);
        } else {
            EXPECT_EQ((BoxPlace{design.place1.left, design.place3.top}), d->place3);
            EXPECT_EQ((BoxPlace{design.place4.left, design.place3.top}), d->place4);
            EXPECT_EQ((BoxPlace{design.place5.left, design.place1.top}), d->place5);
        }
    }
}

// While the VPN is connected, groups 1 to 4 and their controls are disabled and their labels take
// the inactive border colour. The DNS group, the custom DNS choice and its text, and both buttons
// stay enabled.
TEST_F(Form7Test, WhileConnectedOnlyTheDnsGroupCanChange) {
    ASSERT_TRUE(start_logged_in());
    app->session.ipchange_switch = u"2";
    app->connection.vpn_connected = true;
    auto d = dialog();
    d->FormShow();
    for (Control* c : std::initializer_list<Control*>{
             &d->sGroupBox1, &d->aclcheck, &d->acltime, &d->acldelcheck, &d->sGroupBox2,
             &d->shortcutkeycheck, &d->shortcutname, &d->shortcutdelcheck, &d->sGroupBox3,
             &d->redialcheck, &d->redialtime, &d->sGroupBox4, &d->taskmincheck}) {
        EXPECT_FALSE(c->enabled()) << c->name();
    }
    for (Label* l : {&d->sLabel1, &d->sLabel2, &d->sLabel3, &d->sLabel4}) {
        EXPECT_EQ(kInactiveBorderColour, l->font_colour()) << l->name();
    }
    for (Control* c : std::initializer_list<Control*>{&d->sGroupBox5, &d->sRadioButton6,
                                                      &d->dnsiptxt, &d->sButton1, &d->sButton2}) {
        EXPECT_TRUE(c->enabled()) << c->name();
    }
}

// The notice that global hotkeys are unavailable comes only at the first FormShow;
// hotkey_unavailable_told records that it was given. Clearing that flag once hotkeys are available
// again produces no message.
TEST_F(Form7Test, SessionWithoutGlobalHotkeysIsToldOnceAtTheFirstShowing) {
    host.hotkeys.set_available(false);
    ASSERT_TRUE(start_logged_in());
    app->session.lang_code = kLangEnglish;
    EXPECT_TRUE(toolkit.messages.empty());  // not by the never-shown window of the start
    for (int opening = 0; opening < 2; ++opening) {
        dialog()->FormShow();
    }
    EXPECT_EQ(std::vector<text>{texts::kHotkeyUnavailable.en}, messages());

    host.hotkeys.set_available(true);
    app->hotkey_unavailable_told = false;
    toolkit.messages.clear();
    dialog()->FormShow();
    EXPECT_TRUE(toolkit.messages.empty());
}

// on_other_modal stands in for running each modal window. Both menu items open a fresh TForm7. The
// first opening turns redial on with 40 and confirms, which applies the change at once. The test
// then writes redial off straight into the store before the second opening, which cancels.
TEST_F(Form7Test, MenusOpenAFreshDialogOnTheStoredValues) {
    int openings = 0;
    on_other_modal = [&](WindowModel& w) {
        auto* d = dynamic_cast<TForm7*>(&w);
        ASSERT_NE(nullptr, d);
        ++openings;
        EXPECT_EQ(u"30", d->redialtime.value());  // an earlier opening's edit is gone
        d->redialtime.user_edit(u"40");
        d->redialcheck.set_checked(openings == 1);
        if (openings == 1) {
            d->sButton1.click();
        } else {
            d->sButton2.click();
        }
    };
    ASSERT_TRUE(start_logged_in());
    app->frmmain()->N15.click();
    EXPECT_EQ(u"2", app->settings.redial_on);
    EXPECT_EQ(u"40", app->settings.redial_secs);
    store_flag(u"redialcheck", false);
    app->frmmain()->N16.click();
    EXPECT_EQ(2, openings);
    // The opening's load step applied the store again.
    EXPECT_EQ(u"1", app->settings.redial_on);
}

}  // namespace
}  // namespace qor::test
