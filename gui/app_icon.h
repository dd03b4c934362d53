#pragma once
#include <QIcon>

namespace qor::qt {
// The application's icon (windows, and the tray while a connection is up), drawn once.
QIcon app_icon();
// The tray's icon while no connection is up: the same shape, greyed.
QIcon app_icon_disconnected();
}  // namespace qor::qt
