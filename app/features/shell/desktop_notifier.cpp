/*
 * Sends desktop notifications asynchronously over the session D-Bus to the freedesktop
 * Notifications service. For each event kind it remembers the id the server returns. It passes
 * that id as the notification to replace on the next call of the same kind, so a newer event
 * replaces the earlier one instead of stacking.
 */
#include "desktop_notifier.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QGuiApplication>

#include "log_categories.h"

using namespace Qt::StringLiterals;

namespace norv {
namespace {

const QString kService = u"org.freedesktop.Notifications"_s;
const QString kPath = u"/org/freedesktop/Notifications"_s;

} // namespace

DesktopNotifier::DesktopNotifier(QObject* parent) : QObject(parent) {}

void DesktopNotifier::show(const DesktopEvent& event)
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        qCInfo(lcNotify, "no session bus: notification not sent");
        return;
    }
    const int kind = static_cast<int>(event.kind);
    QDBusMessage call = QDBusMessage::createMethodCall(kService, kPath, kService, u"Notify"_s);
    const QVariantMap hints{{u"desktop-entry"_s, QGuiApplication::desktopFileName()},
                            {u"urgency"_s, QVariant::fromValue(uchar(1))}};
    // The arguments follow Notify's order: app name, id to replace (0 for a kind not yet shown,
    // which asks for a new notification), icon, summary, body, no actions, hints, and -1 for the
    // server's default timeout.
    call << QGuiApplication::applicationDisplayName() << m_shown.value(kind) << QGuiApplication::desktopFileName()
         << event.title << event.body << QStringList() << hints << qint32(-1);
    auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(call), this);
    // The kind is captured by value because the event may be gone when the reply arrives; a
    // refused call keeps the earlier id.
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this, kind](QDBusPendingCallWatcher* finished) {
        const QDBusPendingReply<uint> reply = *finished;
        if (reply.isError())
            qCInfo(lcNotify) << "notification refused:" << reply.error().message();
        else
            m_shown.insert(kind, reply.value());
        // deleteLater frees the watcher only after this slot returns.
        finished->deleteLater();
    });
}

} // namespace norv
