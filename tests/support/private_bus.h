#pragma once

#include <memory>

#include <QDBusConnection>
#include <QProcess>
#include <QStandardPaths>

#include "test_support.h"

namespace testsupport {

// A session bus of the test's own, with a connection for the desktop's side
// (the stand-in services) and one for the app's. Ends with the object.
class PrivateBus {
public:
    // False (with no bus) where dbus-daemon is not installed.
    bool start()
    {
        if (QStandardPaths::findExecutable(QStringLiteral("dbus-daemon")).isEmpty())
            return false;
        m_daemon.start(QStringLiteral("dbus-daemon"),
                       {QStringLiteral("--session"), QStringLiteral("--nofork"), QStringLiteral("--print-address=1")});
        if (!m_daemon.waitForStarted(5000) || !waitUntil([&]() { return m_daemon.canReadLine(); }))
            return false;
        const QString address = QString::fromUtf8(m_daemon.readLine()).trimmed();
        m_desktop = std::make_unique<QDBusConnection>(QDBusConnection::connectToBus(address, kDesktopName));
        m_app = std::make_unique<QDBusConnection>(QDBusConnection::connectToBus(address, kAppName));
        return m_desktop->isConnected() && m_app->isConnected();
    }

    ~PrivateBus()
    {
        m_desktop.reset();
        m_app.reset();
        QDBusConnection::disconnectFromBus(kDesktopName);
        QDBusConnection::disconnectFromBus(kAppName);
        m_daemon.terminate();
        m_daemon.waitForFinished(3000);
    }

    QDBusConnection& desktop() { return *m_desktop; }
    QDBusConnection& app() { return *m_app; }

private:
    inline static const QString kDesktopName = QStringLiteral("desktop-side");
    inline static const QString kAppName = QStringLiteral("app-side");

    QProcess m_daemon;
    std::unique_ptr<QDBusConnection> m_desktop;
    std::unique_ptr<QDBusConnection> m_app;
};

} // namespace testsupport
