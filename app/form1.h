#pragma once
// The single-line speed test window: seven echo requests to the line chosen in the main
// window's line box, one result line each. Shown beside the main window, not modally.

#include <string>

#include "platform/icmp_echo.h"
#include "ui/controls.h"
#include "ui/languages.h"

namespace qor {

class Application;
class Tfrmmain;

namespace form1_texts {
inline constexpr TextPair kCaption{u"速度测试", u"Test Speed"};
inline constexpr TextPair Button1{u"重新测试", u"Retry Test"};
inline constexpr TextPair kNoCatalogueValue{u"发生错误，请关闭程序再重新运行",
                                            u"Error occurred, please close the program to run"};
inline constexpr TextPair kNoLineName{u"发生错误，请关闭程序再重新运行",
                                      u"The error occurred, please retry"};
}  // namespace form1_texts

class TForm1 : public WindowModel {
public:
    static constexpr int kClientWidth = 254;
    static constexpr int kClientHeight = 205;
    static constexpr int kRequests = 7;

    TForm1(Application& app, Tfrmmain& main);

    Application& app;
    Tfrmmain& main;
    ListBox ListBox1{"ListBox1"};
    Button Button1{"Button1"};
    // The echo client ICMP.
    int packet_size = 32;
    int receive_timeout_ms = 1000;

    void FormShow();
    // Empties the list and runs the single test again.
    void Button1Click();
    // One result line per echo request, answered or not.
    void ICMPReply(const EchoResult& reply);

    // Sends one echo to `host`, processing window events until its result is in, and adds its
    // line. False when the request could not be made (the series ends).
    bool ping(const std::string& host);
    // True while a series runs; a second one waits for it to end.
    bool testing = false;
};

}  // namespace qor
