/*
 * Runs the login window. At creation it restores the remembered user, password and language. On
 * the login click it puts credential digests into the session, asks a discovery server (primary,
 * then fallback) for addresses and version data, and applies the version gate. It then posts the
 * account check to one account host and, if that throws, to the other. On an accepted reply it
 * fills the session, stores the user's choices and downloads the line catalogue. The flag closed_
 * is set by close_window, and each step after a network wait checks it, so closing the window
 * during a wait ends the login without a message.
 */
#include "app/frmlogin.h"

#include <exception>

#include "app/application.h"
#include "app/form2.h"
#include "app/form3.h"
#include "app/form6.h"
#include "app/frmlogin_texts.h"
#include "app/frmmain.h"
#include "app/language_apply.h"
#include "app/remembered_password.h"
#include "app/web_pages.h"
#include "platform/event_loop.h"
#include "platform/secrets.h"
#include "platform/settings_store.h"
#include "platform/toolkit.h"
#include "wire/deployment.h"
#include "wire/digests.h"
#include "wire/discovery.h"
#include "wire/line_list_fetch.h"
#include "wire/page_language.h"
#include "wire/request_helper.h"

namespace qor {

namespace texts = frmlogin_texts;

namespace {
constexpr Colour kRed = 0xFF0000;
// Every server page sits under this path; discover, account_check and succeed append their page
// names to it.
constexpr char16_t kPages[] = u"/sysadmin/useradmin/";
// The release this client is; the discovery names the next one when it exists.
constexpr char16_t kNextRelease[] = u"6.7";
// Passed to each of the at most two account-check posts in account_check.
constexpr int kAccountCheckTimeoutMs = 2000;
}  // namespace

// Captions here are the Simplified Chinese design texts; index 0 of the language list is
// Simplified Chinese, the default. A later langChange replaces them through apply_language. The
// handler lambdas capture this, and the controls are members, so they live exactly as long as the
// window.
Tfrmlogin::Tfrmlogin(Application& application, Tfrmmain& main) : app(application), frmmain(main) {
    sGroupBox1.set_caption(u"登陆");
    sLabel1.set_caption(u"用户名:");
    sLabel2.set_caption(u"密  码:");
    sLabel3.set_caption(u"语  言:");
    edt_pass.set_password(true);
    lang.set_items({u"简体中文", u"English", u"繁体中文"});
    lang.set_item_index(0);
    chkpass.set_caption(u"记住密码");
    chkstatus.set_caption(u"断线重拨");
    // Hidden, yet remember still stores its checked state as saveautodial.
    chkstatus.set_visible(false);
    sButton1.set_caption(u"帐户注册");
    sButton2.set_caption(u"帐户充值");
    sButton3.set_caption(u"购卡充值");
    sButton4.set_caption(u"联系客服");
    btn_login.set_caption(u"登  陆");
    btn_exit.set_caption(u"关  闭");
    // Label3 serves as welcome line, connecting status and refusal line; btn_loginClick and refuse
    // overwrite this caption.
    Label3.set_caption(u"欢迎使用栎桥IP代理 6.6");
    Label3.set_font_colour(kRed);

    btn_login.on_click = [this] { btn_loginClick(); };
    btn_exit.on_click = [this] { btn_exitClick(); };
    lang.on_change = [this] { langChange(); };
    sButton1.on_click = [this] { sButton1Click(); };
    sButton2.on_click = [this] { sButton2Click(); };
    sButton3.on_click = [this] { sButton3Click(); };
    sButton4.on_click = [this] { sButton4Click(); };
}

void Tfrmlogin::sButton1Click() {
    open_register_window(app);
}

void Tfrmlogin::sButton2Click() {
    open_top_up_window(app);
}

void Tfrmlogin::sButton3Click() {
    open_web_page(app.messenger, app.platform.deployment.page_card_shop);
}

void Tfrmlogin::sButton4Click() {
    open_web_page(app.messenger, app.platform.deployment.page_customer_service);
}

// The restore runs before the loss notices, so tell_what_was_lost speaks in the language the
// restore selected.
void Tfrmlogin::FormCreate() {
    app.platform.loop.process_pending();
    set_caption(app.title);
    restore_remembered();
    tell_what_was_lost();
}

void Tfrmlogin::restore_remembered() {
    auto& store = app.platform.store;
    // Any store error ends the restore; the window opens with what was set so far.
    try {
        // Creating the key first means the reads below find an existing key even on a first start.
        store.create_key(RootKey::CurrentUser, kLoginKey);
        const auto save = store.read(RootKey::CurrentUser, kLoginKey, u"savepassword");
        // Only a uint32 value counts as the flag; a missing value or one of another type leaves
        // the box unchecked, and nonzero checks it.
        const auto* flag = save ? std::get_if<std::uint32_t>(&*save) : nullptr;
        chkpass.set_checked(flag != nullptr && *flag != 0);
        if (chkpass.checked()) {
            // Returns empty text when the value is missing or is not text.
            const auto read_text = [&](const char16_t* name) {
                const auto v = store.read(RootKey::CurrentUser, kLoginKey, name);
                const auto* s = v ? std::get_if<text>(&*v) : nullptr;
                return s ? *s : text{};
            };
            edt_user.set_text(read_text(u"username"));
            const auto restored =
                restore_remembered_password(store, app.platform.secrets, trim(edt_user.value()));
            edt_pass.set_text(restored.plain);
            password_lost_ = restored.lost;
        }
        const auto saved_lang = store.read(RootKey::CurrentUser, kLoginKey, u"savelang");
        const auto* lang_text = saved_lang ? std::get_if<text>(&*saved_lang) : nullptr;
        if (lang_text != nullptr && !lang_text->empty()) {
            // For example, "2" selects index 2 (Traditional Chinese) and langChange applies it.
            // Text that does not parse returns at once, keeping index 0 from the constructor and
            // skipping langChange.
            const auto index = to_int(*lang_text);
            if (!index) {
                return;
            }
            lang.set_item_index(static_cast<int>(*index));
            langChange();
        } else {
            // With no saved language, langChange is not called, so the constructor's captions
            // stay.
            lang.set_item_index(0);
        }
    } catch (const std::exception&) {
    }
}

void Tfrmlogin::tell_what_was_lost() {
    auto& store = app.platform.store;
    bool preferences_lost = false;
    try {
        // A store that throws here is treated as undamaged.
        preferences_lost = store.take_damage_notice();
    } catch (const std::exception&) {
    }
    if (preferences_lost) {
        app.message(app.pick(texts::kPreferencesLost));
    }
    if (password_lost_) {
        app.message(app.pick(texts::kPasswordLost));
        // No key will ever open it again; dropping it keeps the next start from saying this
        // twice and from showing an empty field with no word why.
        try {
            store.delete_value(RootKey::CurrentUser, kLoginKey, u"password");
        } catch (const std::exception&) {
        }
        // Cleared so a second call does not repeat the message.
        password_lost_ = false;
    }
}

void Tfrmlogin::FormShow() {
    // The banner comes from the deployment's banner host, not from the account host that discovery
    // picks later.
    wb1.navigate(u"http://" + app.platform.deployment.banner_host + u"/qorclient66/top.htm");
}

void Tfrmlogin::show_modal() {
    FormShow();
    // A window already closed (closed_ set) skips the modal run.
    if (!closed_) {
        app.platform.toolkit.show_modal(*this);
    }
}

void Tfrmlogin::close_window() {
    // Set before anything else so every network step that checks closed_ after its wait sees it.
    closed_ = true;
    set_modal_result(ModalResult::Close);
    set_visible(false);
}

void Tfrmlogin::langChange() {
    apply_language(*this, frmmain);
}

void Tfrmlogin::langDblClick() {
    // Toggles between indexes 0 and 1; from index 2 it goes to 0.
    lang.set_item_index(lang.item_index() == 0 ? 1 : 0);
    langChange();
}

void Tfrmlogin::edt_userKeyPress(char16_t key) {
    // 13 is the carriage return sent by Enter.
    if (key == 13) {
        btn_loginClick();
    }
}

void Tfrmlogin::edt_passKeyPress(char16_t key) {
    if (key == 13) {
        btn_loginClick();
    }
}

// Shows the refusal in a message box, leaves it on Label3, and returns focus to the user field.
void Tfrmlogin::refuse(const text& message_text) {
    app.message(message_text);
    Label3.set_caption(message_text);
    Label3.set_visible(true);
    set_focus(&edt_user);
}

void Tfrmlogin::btn_loginClick() {
    // These checks look at the raw field text; the digests and account check use the trimmed text.
    if (edt_user.value().empty()) {
        app.message(app.pick(texts::kUserEmpty));
        set_focus(&edt_user);
        return;
    }
    if (edt_pass.value().empty()) {
        app.message(app.pick(texts::kPasswordEmpty));
        set_focus(&edt_pass);
        return;
    }
    auto& session = app.session;
    const auto digests = login_digests(trim(edt_user.value()), trim(edt_pass.value()),
                                       app.platform.deployment.digests);
    // Stored before any network step; succeed uses list_token, and mainshowTimer derives the link
    // digests from user_digest and pass_digest.
    session.user_digest = digests.user_digest;
    session.pass_digest = digests.pass_digest;
    session.pair_digest = digests.pair_digest;
    session.list_token = digests.list_token;

    Label3.set_font_colour(kRed);
    Label3.set_caption(app.pick(texts::kConnecting));
    Label3.set_visible(true);
    // Handles pending events so the connecting caption appears before the waits below.
    app.platform.loop.process_pending();

    // The gate runs only after a successful discovery, since it reads latest_version and
    // update_mode set there.
    if (!discover() || !pass_version_gate()) {
        return;
    }
    const text reply = account_check();
    if (judge_reply(reply)) {
        succeed(reply);
    }
}

bool Tfrmlogin::discover() {
    const auto& deployment = app.platform.deployment;
    const text page = text(kPages) + u"netcheckqor66.php";
    bool from_primary = true;
    text reply = http_get(app.platform.http, u"http://" + deployment.discovery_host + page);
    // Closing the window while it waits ends the login there, without a word.
    if (closed_) {
        return false;
    }
    // Only an empty primary reply triggers the fallback; from_primary records which server
    // answered.
    if (reply.empty()) {
        from_primary = false;
        reply = http_get(app.platform.http, u"http://" + deployment.discovery_host_fallback + page);
        if (closed_) {
            return false;
        }
    }
    if (reply.empty()) {
        app.message(app.pick(texts::kServerBusy));
        Label3.set_visible(false);
        return false;
    }
    const auto d = parse_discovery_reply(reply);
    auto& session = app.session;
    session.client_ip = d.client_ip;
    session.bypass_ip = d.bypass_ip;
    session.latest_version = d.latest_version;
    session.update_mode = d.update_mode;
    session.download_url = d.download_url;
    session.ipchange_switch = d.ipchange_switch;
    // When the primary answered, the reply's account host is tried first and the deployment
    // fallback second; when the fallback answered, the order is reversed.
    if (from_primary) {
        session.account_host = d.account_host;
        session.account_host_alt = deployment.account_host_fallback;
    } else {
        session.account_host = deployment.account_host_fallback;
        session.account_host_alt = d.account_host;
    }
    return true;
}

bool Tfrmlogin::pass_version_gate() {
    auto& session = app.session;
    // Only an exact match with kNextRelease engages the gate; any other value, empty included,
    // lets the login go on.
    if (session.latest_version != kNextRelease) {
        return true;
    }
    session.version_notice_count = 0;
    frmmain.vercheck.set_enabled(true);
    if (session.update_mode == u"3") {
        close_window();
        open_web_page(app.messenger, session.download_url);
        return false;
    }
    Label3.set_caption(app.pick(texts::kNewVersion));
    {
        // The notice lives in its own scope, so it is destroyed before update_choice is read
        // below.
        TForm6 notice(app);
        notice.show_modal();
    }
    // Choice "2" ends the login here by closing the window; any other choice continues.
    if (session.update_choice == u"2") {
        close_window();
        return false;
    }
    return true;
}

// Returns the account server's reply text, or empty text when both posts throw or the window was
// closed between them. A reply from the first host, even an empty one, is returned without trying
// the second.
text Tfrmlogin::account_check() {
    auto& session = app.session;
    const std::vector<std::pair<text, text>> fields{{u"UserID", trim(edt_user.value())},
                                                    {u"Upassword", trim(edt_pass.value())}};
    const auto address = [&](const text& host) {
        // The page name is adapted to session.lang_code by page_for_language.
        return u"http://" + host + kPages + page_for_language(u"usercheckqor66", session.lang_code);
    };
    try {
        return http_post_form(app.platform.http, address(session.account_host), fields,
                              kAccountCheckTimeoutMs);
    } catch (const std::exception&) {
    }
    if (closed_) {
        return {};
    }
    try {
        text reply = http_post_form(app.platform.http, address(session.account_host_alt), fields,
                                    kAccountCheckTimeoutMs);
        // The host that answered becomes account_host, so succeed and the main window build their
        // addresses on it.
        session.account_host = session.account_host_alt;
        return reply;
    } catch (const std::exception&) {
        return {};
    }
}

bool Tfrmlogin::judge_reply(const text& reply) {
    // Checked first so nothing is shown once the window has been closed.
    if (closed_) {
        return false;
    }
    if (reply.empty()) {
        app.message(app.pick(texts::kServerBusy));
        Label3.set_visible(false);
        set_focus(&edt_user);
        return false;
    }
    // Only these three exact replies are refusals; any other non-empty reply is accepted and later
    // shown on the main window next to the user name.
    if (reply == u"error") {
        refuse(app.pick(texts::kWrongPassword));
        return false;
    }
    if (reply == u"expire") {
        refuse(app.pick(texts::kExpired));
        return false;
    }
    if (reply == u"useup") {
        refuse(app.pick(texts::kUsedUp));
        return false;
    }
    return true;
}

void Tfrmlogin::succeed(const text& reply) {
    auto& session = app.session;
    session.logged_in = true;
    const text pages = u"http://" + session.account_host + kPages;
    session.url_password = pages + u"mypass_saveqor66.php";
    session.url_register = pages + u"user_self_new_saveqor66.php";
    session.url_recharge = pages + u"reckon_new_saveqor66.php";
    session.user_name = trim(edt_user.value());
    session.user_pass = trim(edt_pass.value());
    session.login_reply = reply;

    frmmain.userlabel.set_caption(app.pick(texts::kUserLabel) + session.user_name + u"  " +
                                  session.login_reply);
    frmmain.statuslabel.set_caption(app.pick(texts::kDisconnected));
    frmmain.localiplabel.set_caption(app.pick(texts::kLocalIp) + session.client_ip);

    // Runs before the download, so the choices are stored even when the login ends during it.
    remember();

    // Whatever the reply, it becomes the catalogue: an empty one gives a list without areas.
    auto list =
        fetch_line_list(app.platform.http,
                        pages + page_for_language(u"vpnlistqor66", session.lang_code) +
                            u"?viewstr=" + session.list_token + u"&&viewuser=" + session.user_name);
    if (closed_) {
        // Closed while the list was on its way or being read: the login ends as the user asked.
        session.logged_in = false;
        return;
    }
    // A download that yields no list leaves an empty catalogue.
    session.line_catalogue = list ? std::move(*list) : LineList();
    // Ends the modal run; Tfrmmain::FormCreate then reads session.logged_in.
    close_window();
}

void Tfrmlogin::remember() {
    auto& store = app.platform.store;
    try {
        store.create_key(RootKey::CurrentUser, kLoginKey);
        // Flags are written as uint32 0 or 1, the type restore_remembered accepts; savelang is the
        // index as text, which to_int reads back.
        store.write(RootKey::CurrentUser, kLoginKey, u"savepassword",
                    std::uint32_t{chkpass.checked() ? 1u : 0u});
        store.write(RootKey::CurrentUser, kLoginKey, u"saveautodial",
                    std::uint32_t{chkstatus.checked() ? 1u : 0u});
        store.write(RootKey::CurrentUser, kLoginKey, u"savelang", to_text(lang.item_index()));
        if (chkpass.checked()) {
            // The user name is stored untrimmed while the password is keyed by the trimmed name;
            // restore_remembered trims before its lookup, so the two match.
            store.write(RootKey::CurrentUser, kLoginKey, u"username", edt_user.value());
            // Only the protected form of the password, or its keyring's reference, is stored.
            remember_password(store, app.platform.secrets, trim(edt_user.value()),
                              edt_pass.value());
        } else {
            forget_remembered_password(store, app.platform.secrets);
        }
    } catch (const std::exception&) {
    }
}

}  // namespace qor
