#pragma once

#include <QIcon>

#include "tray_view.h"

namespace norv {

// The tray's picture for each state: a shield in the state's colour, with a
// bar across when traffic is blocked and a gap while connecting.
QIcon trayIconImage(TrayIcon icon);

} // namespace norv
