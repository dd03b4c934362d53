/*
 * Turns the routing controls' events into calls on RouteManager, lists the host's adapters in
 * message boxes, and sets the controls either to their design state or to an offer of route sets.
 * In both states index 0 of the mode selector is the global mode, which routetypeChange relies on.
 * Every other entry is a set name and is passed on as shown.
 */
#include "hostnet/routing_mode_handlers.h"

#include "hostnet/address_text.h"

namespace qor {

void RoutingModeHandlers::routetypeChange() {
    if (controls_.routetype.item_index() == 0) {
        routes_.makeglobalroute(u"aa");
    } else {
        routes_.makerouteset(controls_.routetype.value());
    }
}

void RoutingModeHandlers::com_gameClick() {
    int index = controls_.com_game.item_index();
    // When nothing is selected (index below 0), the route list is left as it was.
    if (index < 0) {
        return;
    }
    routes_.makerouteset(text(controls_.com_game.items()[static_cast<std::size_t>(index)]));
}

namespace {
// Produces eight lowercase hex digits, filled from the last: 26 (0x1A) gives "0000001a".
text hex8(std::uint32_t value) {
    static constexpr char16_t kDigits[] = u"0123456789abcdef";
    text out(8, u'0');
    for (int i = 7; i >= 0; --i) {
        out[static_cast<std::size_t>(i)] = kDigits[value & 0xF];
        value >>= 4;
    }
    return out;
}
}  // namespace

void RoutingModeHandlers::sButton3Click() {
    auto show = [this](const text& message) {
        toolkit_.message_box(message, application_title_, MessageButtons::Ok, MessageIcon::None);
    };
    for (const auto& adapter : routing_.adapters()) {
        show(adapter.name);
        show(hex8(adapter.index));
        if (!adapter.addresses.empty()) {
            const auto& first = adapter.addresses.front();
            show(to_text(static_cast<long long>(adapter.addresses.size())) + u" IP Addresse(s): " +
                 address_to_dotted(first.address) + u"/" + address_to_dotted(first.mask));
        }
        // An empty box separates one adapter's facts from the next adapter's.
        show(text());
    }
}

void apply_routing_design_state(const RoutingModeDesign& c) {
    // The only entry has the same text as kGlobalModeName.
    c.routetype.set_items({u"全局加速"});
    c.routetype.set_item_index(0);
    c.routetype.set_visible(false);
    c.routetype.set_hint(
        u"全局加速：本地所有连接数据包括游戏/QQ/网页等全部走您连接的线路。\n\n"
        u"海外加速：境内的连接数据走本地网络；境外的连接数据走您连接的线路");
    c.sLabel5.set_caption(u"模式：");
    c.sLabel5.set_visible(false);
    c.com_game.clear();
    c.com_game.set_enabled(false);
    c.sButton1.set_caption(u"加载路由表");
    c.sButton2.set_caption(u"删除路由表");
    c.sButton3.set_caption(u"查看网卡");
    for (Button* b : {&c.sButton1, &c.sButton2, &c.sButton3}) {
        b->set_visible(false);
    }
}

void offer_route_sets(const RoutingModeChoices& c, const std::vector<text>& set_names,
                      const text& global_mode_name) {
    std::vector<text> modes{global_mode_name};
    modes.insert(modes.end(), set_names.begin(), set_names.end());
    c.routetype.set_items(std::move(modes));
    c.routetype.set_item_index(0);
    c.routetype.set_visible(true);
    c.sLabel5.set_visible(true);
    c.com_game.set_items(set_names);
    // With no sets the list stays empty and disabled, as in the design state.
    c.com_game.set_enabled(!set_names.empty());
}

}  // namespace qor
