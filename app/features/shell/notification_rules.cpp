/*
 * Keeps, for each kind and key, the text last told, and decides from the window's state whether a
 * new event becomes a notification; settle forgets a slot.
 */
#include "notification_rules.h"

namespace norv {

bool NotificationRules::admit(const DesktopEvent& event, WindowView window)
{
    const QString where = slot(event.kind, event.key);
    const auto told = m_told.constFind(where);
    // The same text in the same slot is dropped whatever the window does.
    if (told != m_told.cend() && *told == event.body)
        return false;
    m_told.insert(where, event.body);
    switch (event.kind) {
    case DesktopEvent::Kind::keepsRunning: return true;
    case DesktopEvent::Kind::subscriptionFailed: return !window.visible;
    case DesktopEvent::Kind::tunnelDropped:
    case DesktopEvent::Kind::serverSwitched:
    case DesktopEvent::Kind::blocked: break;
    }
    return !window.active;
}

void NotificationRules::settle(DesktopEvent::Kind kind, const QString& key)
{
    m_told.remove(slot(kind, key));
}

QString NotificationRules::slot(DesktopEvent::Kind kind, const QString& key)
{
    return QString::number(static_cast<int>(kind)) + QLatin1Char('/') + key;
}

} // namespace norv
