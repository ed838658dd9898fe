#pragma once

#include <QHash>
#include <QString>

namespace norv {

// Something the desktop may hear about while the window is out of sight.
struct DesktopEvent {
    enum class Kind { keepsRunning, tunnelDropped, serverSwitched, blocked, subscriptionFailed };
    Kind kind;
    // Tells apart events of one kind that stand for different things (a subscription's id).
    QString key;
    QString title;
    QString body;
};

// How the window stands when an event comes.
struct WindowView {
    bool visible = false;
    // Visible and focused: the window shows the event itself.
    bool active = false;
};

// Which events become desktop notifications. One event gives one
// notification at most: the same event told again (the same kind, key and
// text) stays quiet until its condition ends. While the window is active it
// shows every one of these itself, so none is sent; a failed subscription
// update is told only while the window is hidden.
class NotificationRules {
public:
    // Whether to send `event`; it counts as told either way.
    bool admit(const DesktopEvent& event, WindowView window);
    // What lay behind events of this kind and key is over (the tunnel runs
    // again, the block ended, the update went through): the next one is new.
    void settle(DesktopEvent::Kind kind, const QString& key = {});

private:
    static QString slot(DesktopEvent::Kind kind, const QString& key);

    // The text last told for each kind and key.
    QHash<QString, QString> m_told;
};

} // namespace norv
