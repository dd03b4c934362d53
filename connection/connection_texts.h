/*
 * Each entry is a TextPair with the Chinese text first and the English second, and the messenger's
 * pick returns one of them. Several entries are fragments joined into longer captions, so their
 * spacing and punctuation end up in the result.
 */
#pragma once
// Texts of the connect, monitoring, disconnect and line-change steps.

#include "ui/languages.h"

namespace qor::connection_texts {

// The label and the status panel each get their own pair, and the English forms differ only in
// their trailing dots.
inline constexpr TextPair kConnectingLabel{u"正在建立连接", u"Connecting..."};
inline constexpr TextPair kConnectingPanel{u"正在建立连接", u"Connecting...."};
// The traffic timer appends the selected line's text to this prefix for the line label.
inline constexpr TextPair kLinePrefix{u"连接线路：", u"Line:"};
inline constexpr TextPair kNoLineRecord{u"发生错误，请关闭程序再重新运行",
                                        u"Error occurred, please close the program to run"};
// The hidden L2TP menu entry shows this when preparation throws a store error, instead of
// reporting that the settings were applied.
inline constexpr TextPair kNoL2tp{u"系统出错，不支持L2TP，将以PPTP模式连接",
                                  u"System error, does not support L2TP, will be linked with PPTP"};
// The \r\n\r\n pairs put a blank line between the numbered points.
inline constexpr TextPair kL2tpFirstUse{
    u"1、此台电脑是第一次使用L2TP模式，点击确定后将自动进行必要的参数设置，请稍等10秒左右\r\n\r\n"
    u"2、如果导致您的网络断线或无法成功连接，请重新启动电脑再试",
    u"1、Setting L2TP parameters, please wait for 10 seconds\r\n\r\n"
    u"2、If there is a special problem, please restart your computer"};
inline constexpr TextPair kL2tpSetting{u"正在进行L2TP设置，请稍等10秒左右......",
                                       u"Setting L2TP parameters, please wait for 10 seconds..."};
inline constexpr TextPair kDialStartError{u"错误代码", u"Error cole:"};
// The numbered points are alternatives, separated by blank lines like the first-use notice.
inline constexpr TextPair kConnectionHelp{
    u"无法建立连接，请您尝试以下其中一种或多种操作:"
    u"\r\n\r\n1、您的电脑是第一次使用模式二登录，请您重新启动电脑即可"
    u"\r\n\r\n2、window7系统，需关闭客户端，再以右键单击客户端文件选择以管理员身份运行"
    u"\r\n\r\n3、打开电脑控制面板-->打开管理工具--->打开服务--->把Telephony及server设为自动并启动"
    u"\r\n\r\n4、找到c:\\windows\\system32\\logfiles\\wmi\\RTbackup,右键调出他的属性再选择\"安全\","
    u"添加SYSTEM并把它的权限中的完全控制给选上,确定后退出,重起一下即可"
    u"\r\n\r\n5、把此程序加入防火墙或防病毒类软件(如360安全卫士)的信任程序中"
    u"\r\n\r\n6、关闭客户端后重新打开",
    u"Unable to establish a connection, please try one or more of the following operation:"
    u"\r\n\r\n1、Your computer is the first use of L2TP protocol to login, please reboot your "
    u"computer."
    u"\r\n\r\n2、The window7 system, the need to close the client, then right click the client "
    u"file select run as Administrator"
    u"\r\n\r\n3、Open computer control panel -> open administrative tools -> Open Service -> "
    u"Telephony and server is set to automatic and start"
    u"\r\n\r\n4、find out c:\\windows\\system32\\logfiles\\wmi\\RTbackup,right key and add SYSTEM "
    u"to full control,exit and relogin"
    u"\r\n\r\n5、Add this program to a firewall or antivirus software (such as 360) in the trust "
    u"program"
    u"\r\n\r\n6、To reopen the client software"};
inline constexpr TextPair kProtocolL2tp{u"协议:L2TP", u"Protocol: L2TP"};
inline constexpr TextPair kProtocolPptp{u"协议:PPTP", u"Protocol: PPTP"};

// Dial-up devices by interface language; the Traditional name is converted from the Chinese.
inline constexpr TextPair kDevicePptp{u"WAN 微型端口 (PPTP)", u"WAN Miniport (PPTP)"};
inline constexpr TextPair kDeviceL2tp{u"WAN 微型端口 (L2TP)", u"WAN Miniport (L2TP)"};

// Monitoring.
inline constexpr TextPair kConnected{u"连接成功", u"Connected"};
// This goes to the status bar, while kConnected goes to the status label; the English forms are
// identical.
inline constexpr TextPair kServerConnected{u"服务器连接成功", u"Connected"};
// The dial-failure path builds its text as this prefix, then the error code, a space and that
// code's own text.
inline constexpr TextPair kErrorPrefix{u"错误：", u"Error:"};
// This is shown when the one-shot connection check finds that the dial did not connect.
inline constexpr TextPair kWatchdog{u"不能连接，请更换其它线路再试",
                                    u"Unable to connect, please replace the other line retry"};
// This is the start of the traffic line. The sent and received kilobytes follow, then kTimePrefix,
// whose two leading spaces separate the online time from those figures.
inline constexpr TextPair kDataPrefix{u"已加速:", u"Data:"};
inline constexpr TextPair kTimePrefix{u"  在线时间:", u"  Time:"};

// Disconnect, redial and line changes.
inline constexpr TextPair kDisconnecting{u"正在断开", u"disconnecting...."};
// The disconnect sets the panel form and the label form one after the other.
inline constexpr TextPair kDisconnectedPanel{u"连接已断开", u"Disconnected"};
inline constexpr TextPair kDisconnectedLabel{u"连接已经断开", u"Disconected"};
// The drop detection shows this as status, with the two balloon texts in a tray balloon, only for
// a connection that was up.
inline constexpr TextPair kDropped{u"已断开连接", u"Disconnected"};
inline constexpr TextPair kDropBalloonTitle{u"断开提示", u"Status Info"};
inline constexpr TextPair kDropBalloon{u"已经断开连接", u"vpn is disconnected"};
// This is shown before both the timed line change and the hotkey line change.
inline constexpr TextPair kNextLine{u"正在准备连接下一条线路", u"ready to connect next line..."};
// The browser cleanup shows this during its one-second wait before clearing cookies and the cache.
inline constexpr TextPair kCleaning{u"正在清理缓存和cookies", u"cleaning IE cache and cookies"};
// This answers a hotkey press made while the rate-limit timer runs.
inline constexpr TextPair kTooFrequent{u"你更换IP太频繁了，别累坏了，请稍等一下即可",
                                       u"You replace the IP too much, do not tired, please wait "
                                       u"a moment"};

// Dial credentials.
inline constexpr TextPair kNetworkPoor{
    u"服务器繁忙或此时网络质量差，请更换线路或稍后再试",
    u"network quality is poor, please try connecting again or try again later"};
inline constexpr TextPair kUnableToQuery{
    u"无法向服务器查询线路信息，请重新尝试连接或稍后再试.",
    u"Unable to query the server line information, please try connecting again or try again "
    u"later."};

// Forced L2TP settings.
inline constexpr TextPair kForceL2tpQuestion{u"确定要强制生效L2TP的设置吗？",
                                             u"Will force L2TP settings ?"};
// When the interface language is Traditional, the converted source below is shown instead of this
// pair.
inline constexpr TextPair kForceL2tpDone{u"强制生效OK!\r\n\r\n尝试继续连接",
                                         u"Have finished setting!\r\n\r\nTry to connect"};
// Traditional Chinese is made from this Simplified text, not from the one shown in Simplified.
inline constexpr const char16_t* kForceL2tpDoneTraditionalSource = u"强制生效完成,尝试继续连接";

}  // namespace qor::connection_texts
