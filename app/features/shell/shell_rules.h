#pragma once

#include <QObject>
#include <QString>
#include <QWindow>
#include <QtQml/qqmlregistration.h>

class QQmlEngine;
class QJSEngine;

namespace norv {

// The decisions of the navigation shells, kept out of QML so they can be
// tested: which shell and layout a width gets.
class ShellRules : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    static constexpr double kDesktopMinWidth = 900;
    static constexpr double kSideBySideMinWidth = 820;

    static ShellRules* create(QQmlEngine*, QJSEngine*);

    Q_INVOKABLE static bool isDesktopWidth(double width) { return width >= kDesktopMinWidth; }
    // The VPN page puts hero and servers panel side by side from this width.
    Q_INVOKABLE static bool isSideBySide(double width) { return width >= kSideBySideMinWidth; }

    // Whether anyone can see an item: shown, in a window neither minimised
    // nor hidden. Timers and endless animations rest while it is not.
    Q_INVOKABLE static bool isOnScreen(bool visible, int windowVisibility)
    {
        return visible && windowVisibility != QWindow::Minimized && windowVisibility != QWindow::Hidden;
    }

    // Opens the account's page of the web console; `context` finds the
    // account controller through its scope.
    Q_INVOKABLE static void openAccount(QObject* context);

private:
    using QObject::QObject;
};

} // namespace norv
