#pragma once

#include <chrono>
#include <stdexcept>

#include <QDeadlineTimer>
#include <QProcess>
#include <QString>

namespace testsupport {

// An Xvfb server of our own on a free display, ended by its id when it goes.
class VirtualDisplay {
public:
    VirtualDisplay()
    {
        using namespace std::chrono_literals;
        // -displayfd 1: the server picks a free display and prints its number.
        m_server.start(QStringLiteral("Xvfb"),
                       {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-screen"),
                        QStringLiteral("0"), QStringLiteral("1280x1024x24"), QStringLiteral("-nolisten"),
                        QStringLiteral("tcp")});
        const QDeadlineTimer deadline(10s);
        while (!m_server.canReadLine() && m_server.state() != QProcess::NotRunning && !deadline.hasExpired())
            m_server.waitForReadyRead(100);
        if (!m_server.canReadLine())
            throw std::runtime_error("Xvfb did not start");
        m_name = QStringLiteral(":") + QString::fromLatin1(m_server.readLine().trimmed());
    }
    ~VirtualDisplay()
    {
        m_server.terminate();
        if (!m_server.waitForFinished(5000))
            m_server.kill();
        m_server.waitForFinished();
    }
    VirtualDisplay(const VirtualDisplay&) = delete;
    VirtualDisplay& operator=(const VirtualDisplay&) = delete;

    QString name() const { return m_name; }

private:
    QProcess m_server;
    QString m_name;
};

} // namespace testsupport
