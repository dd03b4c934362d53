#pragma once
#include <QIcon>

namespace qor::qt {
// The application's icon (window and tray), drawn once.
QIcon app_icon();
}  // namespace qor::qt
