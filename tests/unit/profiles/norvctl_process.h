#pragma once

#include <QCoreApplication>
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
    if (!process.waitForFinished(10000)) {
        process.kill();
        process.waitForFinished(1000);
        return {};
    }
    return {process.exitCode(), process.readAllStandardOutput(), process.readAllStandardError()};
}

} // namespace testsupport
