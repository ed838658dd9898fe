#include "window_setup.h"

#include <QScreen>
#include <QWindow>

namespace toolkit {

void prepareWindow(QWindow* window, const WindowOptions& options)
{
    window->setTitle(options.title);
    window->setMinimumSize(options.minimumSize);
    window->setFlags(window->flags() | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinMaxButtonsHint
                     | Qt::WindowCloseButtonHint);
    window->setWindowStates(Qt::WindowNoState);
    window->resize(options.size.expandedTo(options.minimumSize));
    if (options.center) {
        if (QScreen* screen = window->screen()) {
            QRect frame(QPoint(), window->size());
            frame.moveCenter(screen->availableGeometry().center());
            window->setPosition(frame.topLeft());
        }
    }
    window->showNormal();
    window->requestActivate();
}

} // namespace toolkit
