#pragma once
// The notice for a line change's browser cleanup that left running browsers alone.

#include <vector>

#include "util/text.h"

namespace qor {

class Application;

// A tray balloon naming the profiles whose browser was running, so that the user knows their
// cookies and cache are still there and how to have them cleaned.
void tell_browsers_running(Application& app, const std::vector<text>& profiles);

}  // namespace qor
