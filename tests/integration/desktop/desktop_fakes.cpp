#include "desktop_fakes.h"

#include <QDBusConnectionInterface>
#include <QMetaObject>

using namespace Qt::StringLiterals;

namespace testsupport {
namespace {

// The constructor connects under this name and the destructor disconnects by the same name.
const QString kConnectionName = u"fake-desktop"_s;

class FakeWatcher : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.kde.StatusNotifierWatcher")
    Q_PROPERTY(bool IsStatusNotifierHostRegistered READ hostRegistered)
    Q_PROPERTY(int ProtocolVersion READ protocolVersion)
    Q_PROPERTY(QStringList RegisteredStatusNotifierItems READ registered)

public:
    explicit FakeWatcher(DesktopRecord& record) : m_record(record) {}
    bool hostRegistered() const { return true; }
    int protocolVersion() const { return 0; }
    QStringList registered() const { return m_record.itemsNow(); }

public Q_SLOTS:
    void RegisterStatusNotifierItem(const QString& service)
    {
        {
            QMutexLocker locked(&m_record.lock);
            m_record.items.append(service);
        }
        // Emitted after the lock is released, so no receiver of the signal runs with the record
        // locked.
        Q_EMIT StatusNotifierItemRegistered(service);
    }
    void RegisterStatusNotifierHost(const QString&) {}

Q_SIGNALS:
    void StatusNotifierItemRegistered(const QString& service);
    void StatusNotifierHostRegistered();

private:
    DesktopRecord& m_record;
};

class FakeNotifications : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")

public:
    explicit FakeNotifications(DesktopRecord& record) : m_record(record) {}

public Q_SLOTS:
    uint Notify(const QString&, uint replacesId, const QString&, const QString& summary, const QString& body,
                const QStringList&, const QVariantMap&, int)
    {
        QMutexLocker locked(&m_record.lock);
        m_record.notifications.append(summary + u" | "_s + body);
        // Ids follow the count of recorded notifications; e.g. the third Notify with replacesId 0
        // returns 3, while a nonzero replacesId comes back as is.
        return replacesId ? replacesId : uint(m_record.notifications.size());
    }
    QStringList GetCapabilities() { return {u"body"_s}; }
    void CloseNotification(uint) {}

private:
    DesktopRecord& m_record;
};

} // namespace

FakeDesktop::FakeDesktop(const QString& address, DesktopRecord& record)
{
    m_thread.start();
    // Made, named and served on the stand-ins' own thread.
    m_home = new QObject();
    m_home->moveToThread(&m_thread);
    // The lambda captures by reference; that holds only because the blocking connection waits
    // until it has run on m_thread.
    QMetaObject::invokeMethod(
        m_home,
        [&] {
            m_watcher = new FakeWatcher(record);
            m_notifications = new FakeNotifications(record);
            QDBusConnection bus = QDBusConnection::connectToBus(address, kConnectionName);
            // The chain stops at the first failing step, and m_ready stays false.
            m_ready = bus.isConnected()
                      && bus.registerObject(u"/StatusNotifierWatcher"_s, m_watcher, QDBusConnection::ExportAllContents)
                      && bus.registerService(u"org.kde.StatusNotifierWatcher"_s)
                      && bus.registerObject(u"/org/freedesktop/Notifications"_s, m_notifications,
                                            QDBusConnection::ExportAllContents)
                      && bus.registerService(u"org.freedesktop.Notifications"_s);
        },
        Qt::BlockingQueuedConnection);
}

FakeDesktop::~FakeDesktop()
{
    QDBusConnection::disconnectFromBus(kConnectionName);
    QMetaObject::invokeMethod(m_watcher, &QObject::deleteLater);
    QMetaObject::invokeMethod(m_notifications, &QObject::deleteLater);
    QMetaObject::invokeMethod(m_home, &QObject::deleteLater);
    m_thread.quit();
    m_thread.wait();
}

} // namespace testsupport

#include "desktop_fakes.moc"
