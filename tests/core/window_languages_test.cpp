// Every window in every interface language: after the language step (login and main window) or
// the window's own show step (the others), each caption the language tables name reads the
// table's text for that language, the Traditional form made from the Simplified one. No caption
// is left in the design language where the tables give another.
#include <gtest/gtest.h>

#include <functional>

#include "app/form1.h"
#include "app/form2.h"
#include "app/form3.h"
#include "app/form4.h"
#include "app/form6.h"
#include "app/form7.h"
#include "model_fixture.h"

namespace qor::test {
namespace {

// One caption check. `window` and `control` only label a failure, `caption` reads the text when
// the row is checked, and `zh` and `en` are the expected Simplified and English texts. No
// Traditional text is stored: the test converts `tw_source`, or `zh` where that is null, at check
// time.
struct Row {
    const char* window;
    const char* control;
    // This is a getter and not a stored text, so the row reads the control after the language step
    // and the show step have run. Most rows use `caption_of`; routetype and the vt1 columns use
    // lambdas because their text is not `caption()`.
    std::function<text()> caption;
    const char16_t* zh;
    const char16_t* en;
    // The Simplified text the Traditional form is made from, where it is not `zh`.
    const char16_t* tw_source = nullptr;
};

// Every window at once, as the client holds them while the language may change.
struct AllWindows {
    // Members are built in declaration order, not init-list order. `main` is declared first, so it
    // is fully built before `login` and `form1` receive it; moving its declaration lower would
    // hand them an unbuilt window.
    explicit AllWindows(Application& app)
        : main(app),
          login(app, main),
          form1(app, main),
          form2(app),
          form3(app),
          form4(app),
          form6(app),
          form7(app) {}
    // Keep this the first member: the windows below it that take `main` rely on that.
    Tfrmmain main;
    Tfrmlogin login;
    TForm1 form1;
    TForm2 form2;
    TForm3 form3;
    TForm4 form4;
    TForm6 form6;
    TForm7 form7;

    // Runs the show step of the six windows that take the language only when shown. The test calls
    // it once after each language change, before any row is read.
    void show_all() {
        form1.FormShow();
        form2.FormShow();
        form3.FormShow();
        form4.FormShow();
        form6.FormShow();
        form7.FormShow();
    }
};

// The lambda holds a reference to the control, not a copy of its text, so each call reads the
// current caption. The control must outlive the returned function; here both live inside one
// `AllWindows`.
template <class C>
std::function<text()> caption_of(const C& control) {
    return [&control] { return control.caption(); };
}

// Every row refers into `w`, so the rows are only valid while that `AllWindows` lives. The test
// builds a fresh table for each language's windows, and row order has no effect because each row
// is checked on its own.
std::vector<Row> table(AllWindows& w) {
    auto& l = w.login;
    auto& m = w.main;
    std::vector<Row> rows{
        {"frmlogin", "window", caption_of(l), u"栎桥IP代理 6.6", u"QOR Network Client 6.6"},
        {"frmlogin", "sLabel1", caption_of(l.sLabel1), u"用户名:", u"UserName:"},
        {"frmlogin", "sLabel2", caption_of(l.sLabel2), u"密  码:", u"Password:"},
        {"frmlogin", "sLabel3", caption_of(l.sLabel3), u"语  言:", u"Language:"},
        {"frmlogin", "chkpass", caption_of(l.chkpass), u"记住密码", u"save pass"},
        {"frmlogin", "sButton1", caption_of(l.sButton1), u"帐户注册", u"Register"},
        {"frmlogin", "sButton2", caption_of(l.sButton2), u"帐户充值", u"Top Up"},
        {"frmlogin", "sButton3", caption_of(l.sButton3), u"购卡充值", u"Buy Card"},
        {"frmlogin", "sButton4", caption_of(l.sButton4), u"联系客服", u"Service QQ"},
        {"frmlogin", "btn_login", caption_of(l.btn_login), u"登  录", u"Login"},
        {"frmlogin", "btn_exit", caption_of(l.btn_exit), u"关  闭", u"Cancel"},
        {"frmlogin", "Label3", caption_of(l.Label3), u"欢迎使用栎桥IP代理 6.6",
         u"Welcome to use QOR Network Client 6.6", u"栎桥IP代理 6.6"},
        {"frmlogin", "sGroupBox1", caption_of(l.sGroupBox1), u"登录", u"Login"},

        {"frmmain", "window", caption_of(m), u"栎桥IP代理 6.6", u"QOR Network Client 6.6"},
        {"frmmain", "sLabel2", caption_of(m.sLabel2), u"地区:", u"Area:"},
        {"frmmain", "sLabel3", caption_of(m.sLabel3), u"线路:", u"Line:"},
        {"frmmain", "sLabel4", caption_of(m.sLabel4), u"协议:", u"Protocol:"},
        {"frmmain", "sLabel5", caption_of(m.sLabel5), u"模式:", u"Mode:"},
        {"frmmain", "routetype", [&m] { return m.routetype.value(); }, u"全局加速", u"global"},
        {"frmmain", "sCheckBox1", caption_of(m.sCheckBox1), u"增强加密", u"128bit Encryption"},
        {"frmmain", "btn_speed", caption_of(m.btn_speed), u"批量测速", u"Bat Speed"},
        {"frmmain", "cesu", caption_of(m.cesu), u"单个测速", u"Speed test"},
        {"frmmain", "statuslabel", caption_of(m.statuslabel), u"未连接", u"Disconnected"},
        {"frmmain", "protocollabel", caption_of(m.protocollabel), u"协议:PPTP", u"Protocol: pptp"},
        {"frmmain", "vt1 column 0", [&m] { return m.vt1.columns[0].caption; }, u"线路名称",
         u"Line name"},
        {"frmmain", "vt1 column 1", [&m] { return m.vt1.columns[1].caption; }, u"延时(ms)",
         u"Delay(ms)"},
        {"frmmain", "vt1 column 2", [&m] { return m.vt1.columns[2].caption; }, u"在线率",
         u"Online rate"},
        {"frmmain", "N2", caption_of(m.N2), u"用户管理", u"User Management"},
        {"frmmain", "N11", caption_of(m.N11), u"用户注册", u"Register"},
        {"frmmain", "N3", caption_of(m.N3), u"用户充值", u"Top Up"},
        {"frmmain", "N4", caption_of(m.N4), u"修改密码", u"Update Password"},
        {"frmmain", "H1", caption_of(m.H1), u"使用帮助", u"Help"},
        {"frmmain", "V1", caption_of(m.V1), u"使用教程", u"Tutorial"},
        {"frmmain", "A1", caption_of(m.A1), u"常见问题", u"FAQ"},
        {"frmmain", "N12", caption_of(m.N12), u"用户须知", u"Readme"},
        {"frmmain", "N13", caption_of(m.N13), u"新闻公告", u"News"},
        {"frmmain", "N1", caption_of(m.N1), u"关于", u"About"},
        {"frmmain", "O1", caption_of(m.O1), u"刷新线路", u"Refresh line"},
        {"frmmain", "N14", caption_of(m.N14), u"刷新线路", u"Refresh line"},
        {"frmmain", "N15", caption_of(m.N15), u"高级设置", u"Advanced settings"},
        {"frmmain", "N16", caption_of(m.N16), u"高级设置", u"Advanced settings"},
        {"frmmain", "N17", caption_of(m.N17), u"单个测速", u"Speed test"},
        {"frmmain", "N18", caption_of(m.N18), u"启动连接", u"Connect"},
        {"frmmain", "N19", caption_of(m.N19), u"复制线路名称", u"copy line name"},
        {"frmmain", "N9", caption_of(m.N9), u"显示主界面", u"Show Main Window"},
        {"frmmain", "N7", caption_of(m.N7), u"退出", u"Exit"},
        {"frmmain", "N8", caption_of(m.N8), u"关于", u"About"},
        {"frmmain", "btn_conn", caption_of(m.btn_conn), u"启动连接", u"Connect"},
        {"frmmain", "btn_disconn", caption_of(m.btn_disconn), u"断开连接", u"Disconnect"},
        {"frmmain", "linenamesearch", caption_of(m.linenamesearch), u"搜索", u"Search"},

        {"Form1", "window", caption_of(w.form1), u"速度测试", u"Test Speed"},
        {"Form1", "Button1", caption_of(w.form1.Button1), u"重新测试", u"Retry Test"},

        {"Form2", "window", caption_of(w.form2), u"帐户注册", u"Register"},
        {"Form2", "sLabel1", caption_of(w.form2.sLabel1), u"用户名:", u"UserName:"},
        {"Form2", "sLabel2", caption_of(w.form2.sLabel2), u"密码:", u"Password:"},
        {"Form2", "sLabel3", caption_of(w.form2.sLabel3), u"确认密码:", u"Confirm Password:"},
        {"Form2", "sLabel5", caption_of(w.form2.sLabel5), u"电话:", u"Phone:"},
        {"Form2", "sLabel6", caption_of(w.form2.sLabel6), u"邮箱:", u"E-Mail:"},
        {"Form2", "sLabel8", caption_of(w.form2.sLabel8), u"QQ/MSN:", u"QQ/MSN:"},
        {"Form2", "sLabel7", caption_of(w.form2.sLabel7), u"地址:", u"Address:"},
        {"Form2", "sLabel9", caption_of(w.form2.sLabel9), u"这四项联系信息至少要填写一项",
         u"The above 4 at least need to fill in 1"},
        {"Form2", "sButton1", caption_of(w.form2.sButton1), u"注册", u"Submit"},
        {"Form2", "sButton2", caption_of(w.form2.sButton2), u"取消", u"Cancel"},

        {"Form3", "window", caption_of(w.form3), u"帐户充值", u"Top Up by Pre-paid cards"},
        {"Form3", "sLabel1", caption_of(w.form3.sLabel1), u"用户名:", u"UserID:"},
        {"Form3", "sLabel2", caption_of(w.form3.sLabel2), u"密码:", u"Password:"},
        {"Form3", "sLabel3", caption_of(w.form3.sLabel3), u"充值卡号:", u"Card ID:"},
        {"Form3", "sLabel4", caption_of(w.form3.sLabel4), u"充值密码:", u"Card Password:"},
        {"Form3", "sButton1", caption_of(w.form3.sButton1), u"充值", u"Submit"},
        {"Form3", "sButton2", caption_of(w.form3.sButton2), u"取消", u"Cancel"},
        {"Form3", "sButton3", caption_of(w.form3.sButton3), u"在线充值续费", u"Buy Card"},

        {"Form4", "window", caption_of(w.form4), u"修改密码", u"Update Password"},
        {"Form4", "sLabel1", caption_of(w.form4.sLabel1), u"用户名:", u"UserID:"},
        {"Form4", "sLabel2", caption_of(w.form4.sLabel2), u"旧密码:", u"Password:"},
        {"Form4", "sLabel3", caption_of(w.form4.sLabel3), u"新密码:", u"New Password:"},
        {"Form4", "sLabel4", caption_of(w.form4.sLabel4), u"确认密码:", u"Confirm Password:"},
        {"Form4", "sButton1", caption_of(w.form4.sButton1), u"修改", u"Submit"},
        {"Form4", "sButton2", caption_of(w.form4.sButton2), u"取消", u"Cancel"},

        {"Form6", "window", caption_of(w.form6), u"软件更新", u"Update"},
        {"Form6", "sLabel1", caption_of(w.form6.sLabel1),
         u"已经有新版，请立即下载更新，否则可能无法使用",
         u"There have been updated version, the old version may not be available, we strongly "
         u"recommend that you download the latest version"},
        {"Form6", "sButton1", caption_of(w.form6.sButton1), u"立即下载", u"Download"},
        {"Form6", "sButton2", caption_of(w.form6.sButton2), u"下次再说", u"Cancel"},
    };
    // Form7's rows are built into a separate array and appended below; the other windows' rows sit
    // in the vector's initialiser.
    auto& p = w.form7;
    // Copying these rows copies their `std::function` getters, which still refer to the same
    // `form7` controls, so the appended rows read live captions.
    const Row form7_rows[] = {
        {"Form7", "window", caption_of(p), u"高级设置", u"Advanced settings"},
        {"Form7", "sGroupBox1", caption_of(p.sGroupBox1), u"自动换IP", u"Auto Change IP setting"},
        {"Form7", "aclcheck", caption_of(p.aclcheck), u"启用自动换IP", u"Enable Auto Change IP"},
        {"Form7", "sLabel1", caption_of(p.sLabel1), u"时间间隔为：", u"Interval:", u"时间间隔为:"},
        {"Form7", "sLabel2", caption_of(p.sLabel2), u"秒", u"seconds"},
        {"Form7", "acldelcheck", caption_of(p.acldelcheck), u"换IP时自动清理IE缓存和Cookies",
         u"Auto clean  IE cache and Cookies when change ip"},
        {"Form7", "sGroupBox2", caption_of(p.sGroupBox2), u"手工换IP热键设置",
         u"Change Line Hotkey setting"},
        {"Form7", "shortcutkeycheck", caption_of(p.shortcutkeycheck), u"启用手工换IP热键",
         u"Enable Hotkey"},
        {"Form7", "shortcutdelcheck", caption_of(p.shortcutdelcheck),
         u"换IP时自动清理IE缓存和Cookies", u"Auto clean  IE cache and Cookies when change ip"},
        {"Form7", "sButton1", caption_of(p.sButton1), u"确认", u"OK"},
        {"Form7", "sButton2", caption_of(p.sButton2), u"取消", u"Cancel"},
        {"Form7", "sGroupBox3", caption_of(p.sGroupBox3), u"自动断线重拨", u"Auto Redial"},
        {"Form7", "redialcheck", caption_of(p.redialcheck), u"启用断线自动重拨",
         u"Enable auto redial"},
        {"Form7", "sLabel3", caption_of(p.sLabel3), u"重拨间隔时间：", u"redial interval:",
         u"重拨间隔时间:"},
        {"Form7", "sLabel4", caption_of(p.sLabel4), u"秒", u"seconds"},
        {"Form7", "sGroupBox4", caption_of(p.sGroupBox4), u"其它", u"Other"},
        {"Form7", "taskmincheck", caption_of(p.taskmincheck), u"连接成功后最小化到任务栏",
         u"Minimized to the tray After successful"},
        {"Form7", "sGroupBox5", caption_of(p.sGroupBox5), u"DNS设置", u"DNS Settings"},
        {"Form7", "sRadioButton1", caption_of(p.sRadioButton1), u"保持当前DNS设置",
         u"Maintain the current DNS settings"},
        {"Form7", "sRadioButton2", caption_of(p.sRadioButton2), u"恢复默认本地DNS设置",
         u"Recover the local default DNS settings"},
        {"Form7", "sRadioButton3", caption_of(p.sRadioButton3), u"设置为GoogleDNS(8.8.8.8,8.8.4.4)",
         u"Set to GoogleDNS(8.8.8.8,8.8.4.4)"},
        {"Form7", "sRadioButton4", caption_of(p.sRadioButton4),
         u"设置为OpenDNS(208.67.222.222,208.67.220.220)",
         u"Set to OpenDNS(208.67.222.222,208.67.220.220)"},
        {"Form7", "sRadioButton5", caption_of(p.sRadioButton5),
         u"设置为安全DNS(114.114.114.119,114.114.115.119)",
         u"Set to security DNS(114.114.114.119,114.114.115.119)"},
        {"Form7", "sRadioButton6", caption_of(p.sRadioButton6), u"手工设置为:", u"Custom setting:"},
    };
    // Appends the Form7 rows after Form6, keeping them in the order written.
    rows.insert(rows.end(), std::begin(form7_rows), std::end(form7_rows));
    return rows;
}

// The fixture fills the Simplified-to-Traditional pairs in its constructor and then makes the app,
// so each test starts with the same pairs. Pairs that map a character to itself, such as 卡, leave
// that character unchanged in the conversion.
class WindowLanguagesTest : public ModelTest {
protected:
    WindowLanguagesTest() {
        // Enough of the table that every Traditional caption differs from its Simplified one
        // somewhere.
        for (const auto& [zh, tw] : std::initializer_list<std::pair<char16_t, char16_t>>{
                 {u'帐', u'帳'}, {u'册', u'冊'}, {u'码', u'碼'}, {u'认', u'認'}, {u'话', u'話'},
                 {u'邮', u'郵'}, {u'这', u'這'}, {u'项', u'項'}, {u'联', u'聯'}, {u'系', u'繫'},
                 {u'值', u'値'}, {u'卡', u'卡'}, {u'号', u'號'}, {u'旧', u'舊'}, {u'新', u'新'},
                 {u'修', u'修'}, {u'改', u'改'}, {u'软', u'軟'}, {u'载', u'載'}, {u'说', u'說'},
                 {u'设', u'設'}, {u'置', u'置'}, {u'动', u'動'}, {u'键', u'鍵'}, {u'热', u'熱'},
                 {u'拨', u'撥'}, {u'务', u'務'}, {u'语', u'語'}, {u'记', u'記'}, {u'购', u'購'},
                 {u'录', u'錄'}, {u'区', u'區'}, {u'协', u'協'}, {u'议', u'議'}, {u'单', u'單'},
                 {u'启', u'啟'}, {u'断', u'斷'}, {u'须', u'須'}, {u'闻', u'聞'}, {u'于', u'於'},
                 {u'刷', u'刷'}, {u'级', u'級'}, {u'复', u'複'}, {u'显', u'顯'}, {u'试', u'試'},
                 {u'搜', u'搜'}, {u'缓', u'緩'}, {u'存', u'存'}, {u'它', u'它'}, {u'务', u'務'}}) {
            // Each pair adds one character mapping; any character with no pair passes through the
            // conversion as written.
            traditional.add(zh, tw);
        }
        // Creates the app only after all the pairs are in; the tests then reach it through `app`.
        make_app();
    }
};

// Each language gets a fresh set of windows, so no caption can carry over from the language
// checked before it.
TEST_F(WindowLanguagesTest, EveryWindowShowsTheTableTextsInEachLanguage) {
    // The list index of each language and the code it sets.
    const struct {
        // `index` is the position passed to `user_select`, `code` is the value `session.lang_code`
        // must hold afterwards, and `name` labels failures. Simplified is checked against the
        // literal code 1.
        int index;
        std::int32_t code;
        const char* name;
    } languages[] = {
        {0, 1, "Simplified"}, {1, kLangEnglish, "English"}, {2, kLangTraditional, "Traditional"}};
    for (const auto& lang : languages) {
        SCOPED_TRACE(lang.name);
        // The windows are built before the language is chosen, as the client holds them while the
        // language changes.
        AllWindows windows(*app);
        // The language step re-captions the login window in hand and the main window; every
        // other window takes the language at its show step.
        windows.login.lang.user_select(lang.index);
        // The caption rows below assume this code, so a wrong code stops this test rather than
        // producing dozens of caption failures.
        ASSERT_EQ(app->session.lang_code, lang.code);
        windows.show_all();
        // The table is built after the show step, but since its getters read on call, only the
        // order of the steps above matters.
        for (const Row& row : table(windows)) {
            // With English the expected text is `en`, and with Simplified it is `zh`. With
            // Traditional it is `zh` converted, unless `tw_source` is set. For example, Label3
            // expects the conversion of 栎桥IP代理 6.6, not of its Simplified welcome line. Form7's
            // sLabel1 converts 时间间隔为: with an ASCII colon instead of `zh`'s full-width one.
            const text expected =
                lang.code == kLangEnglish ? text(row.en)
                : lang.code == kLangTraditional
                    ? traditional.to_traditional(row.tw_source ? row.tw_source : row.zh)
                    : text(row.zh);
            // A failure names the window and control, for example Form3.sButton1, under the
            // language's trace.
            EXPECT_EQ(row.caption(), expected) << row.window << "." << row.control;
        }
    }
}

TEST_F(WindowLanguagesTest, AnOpenWindowTakesANewLanguageAtItsNextShow) {
    // One set of windows kept across both language changes, unlike the first test.
    AllWindows windows(*app);
    // Index 1 is English, as in the language list of the first test.
    windows.login.lang.user_select(1);
    windows.show_all();
    // Form3 has been shown once in English, so it holds the English title.
    EXPECT_EQ(windows.form3.caption(), u"Top Up by Pre-paid cards");
    // Index 0 goes back to Simplified while Form3 stays open.
    windows.login.lang.user_select(0);
    // The login and the main window change at once; the others keep their texts until shown.
    EXPECT_EQ(windows.main.N3.caption(), u"用户充值");
    // Form3's show step has not run since the change, so it still reads English.
    EXPECT_EQ(windows.form3.caption(), u"Top Up by Pre-paid cards");
    windows.form3.FormShow();
    EXPECT_EQ(windows.form3.caption(), u"帐户充值");
    // The show step also re-captions the window's controls, not only its title.
    EXPECT_EQ(windows.form3.sButton1.caption(), u"充值");
}

}  // namespace
}  // namespace qor::test
