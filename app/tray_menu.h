#pragma once
// The tray menu's own entries: "显示主界面" brings the main window back, "退出" leaves the
// program, disconnecting first. The other entries share the handlers of the main window.

namespace qor {

class Tfrmmain;

// Restores the main window from the tray.
void N9Click(Tfrmmain& window);
// Disconnects a connection that is up, then closes the main window, which ends the program.
void N7Click(Tfrmmain& window);
// Hooks both entries to their handlers.
void attach_tray_menu(Tfrmmain& window);

}  // namespace qor
