#pragma once

#include <QHash>
#include <QObject>
#include <QString>

#include "notification_rules.h"

namespace norv {

// Sends notifications to the desktop's notification server
// (org.freedesktop.Notifications on the session bus) without waiting for it.
// A newer notification of a kind replaces the older one still on screen.
class DesktopNotifier : public QObject {
    Q_OBJECT

public:
    explicit DesktopNotifier(QObject* parent = nullptr);

    void show(const DesktopEvent& event);

private:
    // The server's id of the last notification of each kind.
    QHash<int, uint> m_shown;
};

} // namespace norv
