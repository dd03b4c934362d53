/*
 * Chinese and English text pairs for the login window. The message texts are chosen through
 * app.pick in frmlogin.cpp, both for message boxes and for the Label3 status line. The main-window
 * texts go into its labels after a successful login.
 */
#pragma once
// Texts of the login window: its messages and the captions the language step sets.

#include "ui/languages.h"

namespace qor::frmlogin_texts {

// Checked on the raw field text before any network step.
inline constexpr TextPair kUserEmpty{u"账号不能为空", u"The user name cannot be empty"};
inline constexpr TextPair kPasswordEmpty{u"密码必须输入", u"Password cannot be empty"};
inline constexpr TextPair kConnecting{u"请稍候，正在向主节点获取连接信息......",
                                      u"Connecting to server, please wait......"};
// Shown both when no discovery server answers and when the account check returns nothing.
inline constexpr TextPair kServerBusy{
    u"服务器繁忙或此时网络质量差，请重新尝试连接或稍后再试",
    u"network quality is poor, please try connecting again or try again later"};
inline constexpr TextPair kNewVersion{
    u"已经新版本，旧版本可能无法使用，建议您下载最新版本",
    u"There have been updated version, the old version may not be available, we strongly "
    u"recommend that you download the latest version"};
// Shown through refuse for the reply "error"; kExpired and kUsedUp follow for "expire" and
// "useup".
inline constexpr TextPair kWrongPassword{u"用户名或密码错误",
                                         u"The user name or password is incorrect"};
inline constexpr TextPair kExpired{u"此帐户已过期，请及时充值后才能使用此功能",
                                   u"This account has expired, please recharge in time to use"};
inline constexpr TextPair kUsedUp{
    u"此帐户免费测试时间已经用完，请注册正式帐户",
    u"This account free test time has run out, please register normal account"};
// Told once at start when a remembered value was found unreadable and had to be dropped.
inline constexpr TextPair kPreferencesLost{
    u"保存的设置文件已损坏，已另存备份并恢复为默认设置：记住的密码和其他选项需要重新设置",
    u"The saved settings were damaged and have been reset (a copy was kept): the remembered "
    u"password and the other preferences need to be set again"};
// Shown once; tell_what_was_lost then deletes the stored password value so the message does not
// repeat.
inline constexpr TextPair kPasswordLost{
    u"记住的密码无法读取（其密钥已损坏或已更换），请重新输入密码",
    u"The remembered password could not be read (its key was damaged or replaced); please type "
    u"the password again"};

// Texts the successful login puts on the main window.
inline constexpr TextPair kUserLabel{u"用户名：", u"UserName："};
// Put on the main window's status label, which Tfrmmain::Timer2Timer compares against its own
// connected text.
inline constexpr TextPair kDisconnected{u"未连接", u"Disconnected"};
// Followed by the client IP that discovery reported.
inline constexpr TextPair kLocalIp{u"本地IP为：", u"Local IP："};

// Captions, in the order the language step sets them.
inline constexpr TextPair sLabel1{u"用户名:", u"UserName:"};
inline constexpr TextPair sLabel2{u"密  码:", u"Password:"};
inline constexpr TextPair sLabel3{u"语  言:", u"Language:"};
// The caption of the remember-password box, whose state decides whether remember stores the
// password.
inline constexpr TextPair chkpass{u"记住密码", u"save pass"};
inline constexpr TextPair sButton1{u"帐户注册", u"Register"};
inline constexpr TextPair sButton2{u"帐户充值", u"Top Up"};
inline constexpr TextPair sButton3{u"购卡充值", u"Buy Card"};
inline constexpr TextPair sButton4{u"联系客服", u"Service QQ"};
inline constexpr TextPair btn_login{u"登  录", u"Login"};
inline constexpr TextPair btn_exit{u"关  闭", u"Cancel"};
inline constexpr TextPair Label3{u"欢迎使用栎桥IP代理 6.6",
                                 u"Welcome to use QOR Network Client 6.6"};
inline constexpr TextPair sGroupBox1{u"登录", u"Login"};

}  // namespace qor::frmlogin_texts
