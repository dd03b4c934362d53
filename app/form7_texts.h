#pragma once
// Texts of the preferences window: captions at show time and the refusals of the OK step.

#include "ui/languages.h"

namespace qor::form7_texts {

inline constexpr TextPair kCaption{u"高级设置", u"Advanced settings"};
inline constexpr TextPair sGroupBox1{u"自动换IP", u"Auto Change IP setting"};
inline constexpr TextPair aclcheck{u"启用自动换IP", u"Enable Auto Change IP"};
inline constexpr TextPair sLabel1{u"时间间隔为：", u"Interval:"};
// Traditional Chinese is made from this form, with an ASCII colon.
inline constexpr char16_t sLabel1_for_traditional[] = u"时间间隔为:";
inline constexpr TextPair kSeconds{u"秒", u"seconds"};
inline constexpr TextPair kCleanBrowser{u"换IP时自动清理IE缓存和Cookies",
                                        u"Auto clean  IE cache and Cookies when change ip"};
inline constexpr TextPair sGroupBox2{u"手工换IP热键设置", u"Change Line Hotkey setting"};
inline constexpr TextPair shortcutkeycheck{u"启用手工换IP热键", u"Enable Hotkey"};
inline constexpr TextPair sGroupBox3{u"自动断线重拨", u"Auto Redial"};
inline constexpr TextPair redialcheck{u"启用断线自动重拨", u"Enable auto redial"};
inline constexpr TextPair sLabel3{u"重拨间隔时间：", u"redial interval:"};
inline constexpr char16_t sLabel3_for_traditional[] = u"重拨间隔时间:";
inline constexpr TextPair sGroupBox4{u"其它", u"Other"};
inline constexpr TextPair taskmincheck{u"连接成功后最小化到任务栏",
                                       u"Minimized to the tray After successful"};
inline constexpr TextPair sGroupBox5{u"DNS设置", u"DNS Settings"};
inline constexpr TextPair sRadioButton1{u"保持当前DNS设置", u"Maintain the current DNS settings"};
inline constexpr TextPair sRadioButton2{u"恢复默认本地DNS设置",
                                        u"Recover the local default DNS settings"};
inline constexpr TextPair sRadioButton3{u"设置为GoogleDNS(8.8.8.8,8.8.4.4)",
                                        u"Set to GoogleDNS(8.8.8.8,8.8.4.4)"};
inline constexpr TextPair sRadioButton4{u"设置为OpenDNS(208.67.222.222,208.67.220.220)",
                                        u"Set to OpenDNS(208.67.222.222,208.67.220.220)"};
inline constexpr TextPair sRadioButton5{u"设置为安全DNS(114.114.114.119,114.114.115.119)",
                                        u"Set to security DNS(114.114.114.119,114.114.115.119)"};
inline constexpr TextPair sRadioButton6{u"手工设置为:", u"Custom setting:"};
inline constexpr TextPair sButton1{u"确认", u"OK"};
inline constexpr TextPair sButton2{u"取消", u"Cancel"};

// Told once, at the first showing, in a session where no key can be grabbed system-wide.
inline constexpr TextPair kHotkeyUnavailable{
    u"当前桌面会话不支持全局热键（需要X11），手工换IP热键在本次会话中不可用",
    u"This desktop session does not support global hotkeys (X11 is needed); the Change Line "
    u"Hotkey is not available in this session"};

// Refusals of the OK step, in the order they are checked.
inline constexpr TextPair kDnsEmpty{u"DNS IP不能为空", u"DNS IP can not be empty"};
inline constexpr TextPair kBothOn{u"自动换IP和自动重拨不能同时启用",
                                  u"Auto redial and Auto Change IP cannot simultaneously enabled"};
inline constexpr TextPair kIntervalEmpty{u"间隔时间不能为空", u"Interval can not be empty"};
inline constexpr TextPair kIntervalShort{u"间隔时间不能小于30秒",
                                         u"Interval Time cannot be less than 30 seconds"};
inline constexpr TextPair kRedialEmpty{u"自动重拨间隔时间不能为空",
                                       u"auto redial Interval can not be empty"};
inline constexpr TextPair kRedialShort{u"自动重拨间隔时间不能小于15秒",
                                       u"auto redial Interval Time cannot be less than 15 seconds"};
// An interval that is no whole number: before and after the quoted text.
inline constexpr TextPair kNotWholeBefore{u"“", u"\""};
inline constexpr TextPair kNotWholeAfter{u"”不是有效的整数秒数，请输入整数",
                                         u"\" is not a whole number of seconds"};

}  // namespace qor::form7_texts
