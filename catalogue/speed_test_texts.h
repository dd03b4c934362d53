#pragma once
// Texts of the speed tests.

#include "ui/languages.h"

namespace qor::speed_test_texts {

inline constexpr TextPair kBatchIdle{u"批量测速", u"Bat Speed"};
inline constexpr TextPair kBatchRunning{u"暂停测速", u"Pause Speed"};
inline constexpr TextPair kNoReply{u"禁ping", u"Unknown"};
// The progress in the status panel: pass, lines done, lines listed.
inline constexpr TextPair kProgressPass{u"测速第", u"Speed test, pass "};
inline constexpr TextPair kProgressLines{u"轮：", u": "};
inline constexpr TextPair kProgressOf{u"/", u" of "};
inline constexpr TextPair kProgressEnd{u"条线路", u" lines"};
inline constexpr TextPair kIcmpUnavailable{
    u"无法测速：本用户不能发送 ICMP 回显请求。请用 sysctl 设置 net.ipv4.ping_group_range "
    u"允许本用户的组（例如 \"0 2147483647\"），或以 root 身份运行。",
    u"Speed tests cannot run: this user may not send ICMP echo requests. Allow the user's group "
    u"with the sysctl net.ipv4.ping_group_range (for example \"0 2147483647\"), or run as root."};

}  // namespace qor::speed_test_texts
