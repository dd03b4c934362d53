#pragma once
// The preferences window: timed change of line, the one-key change hotkey, redial after a drop,
// minimising to the tray, and a one-shot change of the DNS servers. Its creation loads the
// stored preferences into the settings record and applies the hotkey; the client makes one at
// start that is never shown, and a fresh one for every opening.

#include <functional>

#include "ui/controls.h"
#include "ui/languages.h"

namespace qor {

class Application;
class Hotkeys;
struct Tsettings;

// Where a group box sits in the window, in the design's pixels.
struct BoxPlace {
    int left = 0;
    int top = 0;
    bool operator==(const BoxPlace&) const = default;
};

class TForm7 : public WindowModel {
public:
    explicit TForm7(Application& app);

    Application& app;

    // Timed change of line.
    Label sGroupBox1{"sGroupBox1"};
    CheckBox aclcheck{"aclcheck"};
    Edit acltime{"acltime"};
    Label sLabel1{"sLabel1"};
    Label sLabel2{"sLabel2"};
    CheckBox acldelcheck{"acldelcheck"};
    // Hotkey.
    Label sGroupBox2{"sGroupBox2"};
    CheckBox shortcutkeycheck{"shortcutkeycheck"};
    ComboBox shortcutname{"shortcutname"};
    CheckBox shortcutdelcheck{"shortcutdelcheck"};
    // Redial.
    Label sGroupBox3{"sGroupBox3"};
    CheckBox redialcheck{"redialcheck"};
    Edit redialtime{"redialtime"};
    Label sLabel3{"sLabel3"};
    Label sLabel4{"sLabel4"};
    // Other.
    Label sGroupBox4{"sGroupBox4"};
    CheckBox taskmincheck{"taskmincheck"};
    // DNS, not stored.
    Label sGroupBox5{"sGroupBox5"};
    RadioButton sRadioButton1{"sRadioButton1"};
    RadioButton sRadioButton2{"sRadioButton2"};
    RadioButton sRadioButton3{"sRadioButton3"};
    RadioButton sRadioButton4{"sRadioButton4"};
    RadioButton sRadioButton5{"sRadioButton5"};
    RadioButton sRadioButton6{"sRadioButton6"};
    Edit dnsiptxt{"dnsiptxt"};
    Button sButton1{"sButton1"};
    Button sButton2{"sButton2"};

    // The main window's DNS writes (a comma-separated pair, or "aa" for none); a test may
    // replace them. Their errors are ignored.
    std::function<void(const text&)> setlocaldns;
    std::function<void(const text&)> setvpndns;

    // The group boxes' places; the show step closes the gap of hidden groups.
    BoxPlace place1{12, 8}, place2{12, 130}, place3{300, 8}, place4{300, 130}, place5{12, 232};

    // The load step.
    void FormCreate();
    // Captions, the compact layout and the groups that are locked while connected.
    void FormShow();
    void show_modal();
    // OK: the DNS action, the checks in order, then save and apply.
    void sButton1Click();
    void sButton2Click();

private:
    void load_hotkey_group();
    void load_autochange_group();
    void load_redial_group();
    void load_tray_group();
    void apply_hotkey();
    void dns_action();
    // False after telling the user why the dialog stays open.
    bool checks_pass();
    bool refuse(const TextPair& message, Control& focus);
    void save_hotkey_block();
    void save_autochange_block();
    void save_redial_block();
};

// Releases the registered hotkey and the atom that names it; errors are ignored.
void release_hotkey(Hotkeys& hotkeys, const Tsettings& settings);

// The preferences window from the main and the tray menu: a fresh one, modal, destroyed after.
void open_preferences(Application& app);

}  // namespace qor
