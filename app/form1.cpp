#include "app/form1.h"

#include <optional>

#include "app/application.h"
#include "app/frmmain.h"
#include "platform/event_loop.h"
#include "platform/icmp_echo.h"

namespace qor {

namespace texts = form1_texts;

TForm1::TForm1(Application& application, Tfrmmain& main_window)
    : app(application), main(main_window) {
    set_caption(u"速度测试");
    Button1.set_caption(u"重新测速");
    Button1.on_click = [this] { Button1Click(); };
}

void TForm1::FormShow() {
    set_caption(app.pick(texts::kCaption));
    Button1.set_caption(app.pick(texts::Button1));
}

void TForm1::Button1Click() {
    if (testing) {
        return;
    }
    ListBox1.clear();
    main.cesuClick();
}

bool TForm1::ping(const std::string& host) {
    auto& loop = app.platform.loop;
    std::optional<EchoResult> result;
    app.platform.icmp.echo({host, packet_size, 64, receive_timeout_ms},
                           [&result](EchoResult r) { result = r; });
    // The result comes back through the loop; window events run meanwhile. A loop that quits
    // drops its posted work, so the wait ends with it.
    while (!result && !loop.terminating() && !app.exited()) {
        loop.process_pending();
        if (!result) {
            loop.wait_for_events(loop.tick_count() + 100);
        }
    }
    if (!result || result->outcome == EchoOutcome::Failed) {
        return false;
    }
    ICMPReply(*result);
    return true;
}

void TForm1::ICMPReply(const EchoResult& reply) {
    const text line_name = main.IPAddrTxt.value();
    if (line_name.empty()) {
        app.message(app.pick(texts::kNoLineName));
    }
    const text label = line_name.substr(0, line_name.find(u','));
    if (reply.outcome == EchoOutcome::Reply && reply.rtt_ms < 1000) {
        // As the format "%s:  time%s%d ms" gives it: a round trip of 0 reads "time<10 ms".
        const text relation = reply.rtt_ms == 0 ? u"<1" : u"=";
        ListBox1.add_item(label + u":  time" + relation + to_text(reply.rtt_ms) + u" ms");
    } else {
        ListBox1.add_item(u"Request timed out.");
    }
}

}  // namespace qor
