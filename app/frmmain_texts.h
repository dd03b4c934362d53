/*
 * Holds the main window's texts as TextPair constants, each a Chinese text and its English
 * counterpart, and app.pick chooses between them at use. The caption pairs carry the names of the
 * controls they belong to, and caption_main in language_apply.cpp sets each one on that control. A
 * pair added here only shows once caption_main sets it.
 */
#pragma once
// Texts of the main window: its messages and the captions the language step sets.

#include "ui/languages.h"

namespace qor::frmmain_texts {

// These first three pairs are messages, not captions: caption_main never sets them.
inline constexpr TextPair kConnected{u"连接成功", u"Connected"};
inline constexpr TextPair kBalloonUser{u"用户名:", u"UserName:"};
inline constexpr TextPair kCloseWhileConnected{
    u"VPN正在连接,关闭将断开VPN连接,您确定要关闭吗",
    u"Network is connected, are you sure you want to close it?"};

// Captions, in the order the language step sets them.
inline constexpr TextPair sLabel2{u"地区:", u"Area:"};
inline constexpr TextPair sLabel3{u"线路:", u"Line:"};
inline constexpr TextPair sLabel4{u"协议:", u"Protocol:"};
inline constexpr TextPair sLabel5{u"模式:", u"Mode:"};
inline constexpr TextPair routetype{u"全局加速", u"global"};
inline constexpr TextPair sCheckBox1{u"增强加密", u"128bit Encryption"};
inline constexpr TextPair btn_speed{u"批量测速", u"Bat Speed"};
inline constexpr TextPair cesu{u"单个测速", u"Speed test"};
inline constexpr TextPair statuslabel{u"未连接", u"Disconnected"};
inline constexpr TextPair protocollabel{u"协议:PPTP", u"Protocol: pptp"};
// caption_main indexes this array by column, with c running from 0 to 3, so a fifth column needs
// both this array and that loop bound changed.
inline constexpr TextPair vt1_columns[4]{{u"线路名称", u"Line name"},
                                         {u"延时(ms)", u"Delay(ms)"},
                                         {u"在线率", u"Online rate"},
                                         {u"L2TP", u"L2TP"}};
inline constexpr TextPair N2{u"用户管理", u"User Management"};
inline constexpr TextPair N11{u"用户注册", u"Register"};
inline constexpr TextPair N3{u"用户充值", u"Top Up"};
inline constexpr TextPair N4{u"修改密码", u"Update Password"};
inline constexpr TextPair H1{u"使用帮助", u"Help"};
inline constexpr TextPair V1{u"使用教程", u"Tutorial"};
inline constexpr TextPair A1{u"常见问题", u"FAQ"};
inline constexpr TextPair N12{u"用户须知", u"Readme"};
inline constexpr TextPair N13{u"新闻公告", u"News"};
inline constexpr TextPair N1{u"关于", u"About"};
// Several texts repeat, for example O1 and N14, or N15 and N16, because each menu item is its own
// control and needs its own caption pair.
inline constexpr TextPair O1{u"刷新线路", u"Refresh line"};
inline constexpr TextPair N14{u"刷新线路", u"Refresh line"};
inline constexpr TextPair N15{u"高级设置", u"Advanced settings"};
inline constexpr TextPair N16{u"高级设置", u"Advanced settings"};
inline constexpr TextPair N17{u"单个测速", u"Speed test"};
inline constexpr TextPair N18{u"启动连接", u"Connect"};
inline constexpr TextPair N19{u"复制线路名称", u"copy line name"};
inline constexpr TextPair N9{u"显示主界面", u"Show Main Window"};
inline constexpr TextPair N7{u"退出", u"Exit"};
inline constexpr TextPair N8{u"关于", u"About"};
inline constexpr TextPair btn_conn{u"启动连接", u"Connect"};
inline constexpr TextPair btn_disconn{u"断开连接", u"Disconnect"};
inline constexpr TextPair linenamesearch{u"搜索", u"Search"};

}  // namespace qor::frmmain_texts
