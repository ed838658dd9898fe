#pragma once

#include <memory>

#include <QDBusConnection>
#include <QMutex>
#include <QObject>
#include <QStringList>
#include <QThread>

namespace testsupport {

// What the stand-ins heard, read from the test's thread.
struct DesktopRecord {
    mutable QMutex lock;
    // Service names handed to RegisterStatusNotifierItem.
    QStringList items;
    // One "summary | body" per Notify call.
    QStringList notifications;

    QStringList itemsNow() const
    {
        QMutexLocker locked(&lock);
        return items;
    }
    QStringList notificationsNow() const
    {
        QMutexLocker locked(&lock);
        return notifications;
    }
};

// A StatusNotifierWatcher with a host and a notification server on the bus
// at `address`, answering from a thread of their own: the app's tray asks
// the watcher with blocking calls from the main thread.
class FakeDesktop {
public:
    FakeDesktop(const QString& address, DesktopRecord& record);
    ~FakeDesktop();
    bool ready() const { return m_ready; }

private:
    QThread m_thread;
    QObject* m_home = nullptr;
    QObject* m_watcher = nullptr;
    QObject* m_notifications = nullptr;
    bool m_ready = false;
};

} // namespace testsupport
