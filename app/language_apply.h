#pragma once
// The language step: sets the language code from the login window's list and re-captions the
// login window in hand and the main window.

namespace qor {

class Tfrmlogin;
class Tfrmmain;

void apply_language(Tfrmlogin& login, Tfrmmain& frmmain);

}  // namespace qor
