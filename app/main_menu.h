#pragma once
// The account and help entries of the main menu and the tray's about entry: the account windows,
// the configured web pages and the about box.

namespace qor {

class Application;
class Tfrmmain;

// Hooks N11, N3, N4 (account windows), N10, V1, A1, N12, N13 (web pages), N1 and N8 (about).
void attach_main_menu(Application& app, Tfrmmain& window);

}  // namespace qor
