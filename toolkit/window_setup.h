#pragma once

#include <QSize>
#include <QString>

class QWindow;

namespace toolkit {

struct WindowOptions {
    QSize size;
    QSize minimumSize;
    bool center = true;
    QString title;
};

// Applies the options, brings the window back to its normal state (out of
// full screen, un-maximised, restored) and shows and focuses it.
void prepareWindow(QWindow* window, const WindowOptions& options);

} // namespace toolkit
