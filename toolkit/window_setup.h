#pragma once

#include <optional>

#include <QByteArray>
#include <QPoint>
#include <QSize>
#include <QString>

class QWindow;

namespace toolkit {

struct WindowOptions {
    QSize size;
    QSize minimumSize;
    bool center = true;
    QString title;
    // Where the window goes when it is not centred.
    std::optional<QPoint> position;
    bool maximized = false;
};

// Applies the options, brings the window back to its normal state (out of
// full screen, restored, un-maximised unless asked for) and shows and
// focuses it.
void prepareWindow(QWindow* window, const WindowOptions& options);

// Brings a shown window forward for a later launch. `activationToken` is
// what the desktop gave that launch (XDG_ACTIVATION_TOKEN on Wayland,
// DESKTOP_STARTUP_ID on X11): with it the compositor lets the window take
// the focus.
void activateWindow(QWindow* window, const QByteArray& activationToken);

} // namespace toolkit
