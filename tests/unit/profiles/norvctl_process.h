#pragma once

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QProcess>
#include <QStringList>

namespace testsupport {

struct NorvctlRun {
    int code = -1;
    QByteArray out;
    QByteArray err;
};

// Runs the norvctl built next to the test with `input` on standard input.
inline NorvctlRun runNorvctl(const QStringList& args, const QByteArray& input = {})
{
    QProcess process;
    process.start(QCoreApplication::applicationDirPath() + QStringLiteral("/norvctl"), args);
    if (!process.waitForStarted(10000))
        return {};
    process.write(input);
    process.closeWriteChannel();
    // The loop keeps running, so servers of the test process can answer the tool.
    QDeadlineTimer deadline(10000);
    while (!process.waitForFinished(20) && !deadline.hasExpired())
        QCoreApplication::processEvents();
    if (process.state() != QProcess::NotRunning) {
        process.kill();
        process.waitForFinished(1000);
        return {};
    }
    return {process.exitCode(), process.readAllStandardOutput(), process.readAllStandardError()};
}

} // namespace testsupport
