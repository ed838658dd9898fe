#pragma once

#include <chrono>
#include <stdexcept>

#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

#include "test_support.h"

// For test programs built with NORV_CTL_EXECUTABLE, the norvctl under test.
namespace testsupport {

struct Outcome {
    int code = -1;
    QString out;
    QString err;

    QJsonObject json() const { return QJsonDocument::fromJson(out.toUtf8()).object(); }
};

// norvctl running as a separate process; the test's loop keeps turning
// meanwhile, so that the loopback servers answer it.
class Norvctl {
public:
    Norvctl(const QStringList& arguments, const QProcessEnvironment& environment)
    {
        m_process.setProcessEnvironment(environment);
        m_process.start(QStringLiteral(NORV_CTL_EXECUTABLE), arguments);
    }
    ~Norvctl()
    {
        if (m_process.state() != QProcess::NotRunning) {
            m_process.kill();
            m_process.waitForFinished(5000);
        }
    }

    Outcome finish(std::chrono::milliseconds limit = std::chrono::seconds(60))
    {
        if (!waitUntil([this] { return m_process.state() == QProcess::NotRunning; }, limit))
            throw std::runtime_error("norvctl did not finish in time");
        return {m_process.exitStatus() == QProcess::NormalExit ? m_process.exitCode() : -1,
                QString::fromUtf8(m_process.readAllStandardOutput()),
                QString::fromUtf8(m_process.readAllStandardError())};
    }

private:
    QProcess m_process;
};

} // namespace testsupport
