#pragma once
// The about box of the help and the tray menu: the product and its version, the account server
// in use, the build, and the licences of the libraries the client ships with, in the interface
// language.

#include "util/text.h"

namespace qor {

class Application;

// The text the box shows.
text about_text(const Application& app);
// Shows it in an information box under the application title.
void show_about_box(Application& app);

}  // namespace qor
