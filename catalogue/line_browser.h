#pragma once
// The line browser: the area and line lists, the search, the line tree and the remembered
// selection. Handed the main window's controls it works on.

#include <atomic>
#include <optional>

#include "catalogue/line_delays.h"
#include "catalogue/line_tree.h"
#include "catalogue/side_bar.h"
#include "platform/event_loop.h"
#include "platform/settings_store.h"
#include "ui/controls.h"
#include "ui/messenger.h"
#include "ui/session.h"
#include "wire/deployment.h"
#include "wire/request_helper.h"

namespace qor {

struct LineBrowserControls {
    ComboBox& AreaTxt2;
    ComboBox& AreaTxt;
    ComboBox& IPAddrTxt;
    ComboBox& com_game;
    Edit& linenametxt;
    LineTree& vt1;
    Label& linelabel;
    SideBar& sb;
};

// What the browser reads and reaches beyond the controls: the session's catalogue and language,
// the remembered selection, the list download, and the speed test's flag.
struct LineBrowserPorts {
    const Messenger& messenger;
    Tsession& session;
    SettingsStore& store;
    HttpServices http;
    EventLoop& loop;
    const Deployment& deployment;
    const std::atomic<bool>& batch_testing;
    // The session's measured delays, given to lines as they are listed; none when null.
    const LineDelays* delays = nullptr;
};

// Where the selected area and line are remembered between runs.
inline constexpr char16_t kSelectionKey[] = u"\\SOFTWARE\\ruvadadureve";
inline constexpr char16_t kAreaValue[] = u"AREACombobox2";
inline constexpr char16_t kLineValue[] = u"IPCombobox2";

class LineBrowser {
public:
    LineBrowser(LineBrowserControls controls, LineBrowserPorts ports);

    // Fills every list from the catalogue and selects the remembered area and line. False when
    // the remembered area does not fit the lists (callers then fall back to the first area).
    bool restore_selection();
    // restore_selection, falling back to the first area and an area change.
    void restore_or_first_area();
    // The change event of AreaTxt2.
    void area_change();
    // The search button, or Enter in the search box.
    void line_search();
    // Lists area `area` in the tree, keeping only names that contain `filter`. False when it was
    // refused because a batch speed test runs.
    bool list_area(const text& area, const text& filter);
    // Activates a side-bar entry: lists its area and marks it current.
    void activate_entry(int index);

    void tree_click();
    void header_click(int column) { c_.vt1.header_click(column); }
    void copy_line_name();
    void show_current_line();
    // The menu's refresh: downloads the list anew; on success it replaces the catalogue and
    // refills every list, on failure it says so and changes nothing.
    void refresh_lines();

private:
    void fill_area_lists();
    void fill_line_list(const text& area);
    // The remembered index: 0 for "-1", missing or empty; nullopt when it cannot be read.
    std::optional<int> read_stored_index(const char16_t* name);
    void rebuild_side_bar(const text& filter);

    LineBrowserControls c_;
    LineBrowserPorts p_;
    int listed_area_index_ = -1;  // the area the tree shows, to undo a refused change
};

}  // namespace qor
