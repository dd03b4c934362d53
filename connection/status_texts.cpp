/*
 * Maps dial-up error codes to bilingual messages, and formats traffic as kilobytes and online time
 * as hh:mm:ss.
 */
#include "connection/status_texts.h"

#include <cmath>

namespace qor {

namespace {
constexpr TextPair kAuthServer{u"服务器无法进行身份验证", u"cannot be authenticated"};
constexpr TextPair kBadCredentials{u"用户名和密码无法验证",
                                   u"Username or password cannot be verified"};
constexpr TextPair kNetworkLimited{u"可能您的网络有限制或此线路存在故障",
                                   u"May your network to limit or the line fault"};
constexpr TextPair kSystemFault{u"系统故障，请重新打开客户端或重新启动电脑",
                                u"System fault, please open the client or restart the computer"};
constexpr TextPair kReplaceLine{u"无法连接，请更换线路",
                                u"Unable to connect, please replace the line"};

// Pads values below 10 with one zero, e.g. 7 gives "07" and 23 stays "23".
text two_digits(long long v) {
    return v < 10 ? u"0" + to_text(v) : to_text(v);
}
}  // namespace

// Several codes share a text, and every code not listed gets the replace-line text.
const TextPair& dial_error_text(int code) {
    switch (code) {
        case 930:
            return kAuthServer;
        case 691:
            return kBadCredentials;
        case 619:
        case 800:
            return kNetworkLimited;
        case 756:
        case 633:
            return kSystemFault;
        default:
            return kReplaceLine;
    }
}

long long kilobytes(std::uint64_t bytes) {
    // Under the default rounding mode, 1499 bytes give 1, 1500 give 2 and 2500 give 2.
    return static_cast<long long>(std::nearbyint(static_cast<double>(bytes) * 0.001));
}

text online_time(long long elapsed_ms) {
    // The remainder keeps the sign of the dividend, so -1000 ms gives -1, then 86399 and
    // "23:59:59"; 90,061,000 ms gives 3661 s and "01:01:01".
    long long seconds = elapsed_ms / 1000 % 86400;
    if (seconds < 0) {
        seconds += 86400;
    }
    return two_digits(seconds / 3600) + u":" + two_digits(seconds / 60 % 60) + u":" +
           two_digits(seconds % 60);
}

}  // namespace qor
