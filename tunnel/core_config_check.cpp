/*
 * Runs the core in test mode as a child process and turns the result into an optional refusal
 * message. Starting is given 10 s and checking 20 s; a check that runs too long is killed and
 * given 5 s more to exit. On a crash or non-zero exit, the merged output is split into lines, and
 * coreFailureText picks the message, falling back to a generic text with the exit code.
 */
#include "core_config_check.h"

#include <QProcess>

#include <QCoro/QCoroProcess>

#include "core_log.h"

namespace norv::tunnel {

using namespace std::chrono_literals;

QCoro::Task<std::optional<QString>> coreRefusal(QString program, QString configFile, QProcessEnvironment environment)
{
    QProcess process;
    process.setProcessEnvironment(environment);
    // Output merged from both channels means error lines on either stream are seen.
    process.setProcessChannelMode(QProcess::MergedChannels);
    // With stdin on the null device the core never waits for input.
    process.setStandardInputFile(QProcess::nullDevice());
    process.setProgram(program);
    process.setArguments({QStringLiteral("run"), QStringLiteral("-test"), QStringLiteral("-c"), configFile});
    const bool started = co_await qCoro(process).start(QIODevice::ReadOnly, 10s);
    if (!started)
        co_return QStringLiteral("The proxy core %1 cannot be started: %2").arg(program, process.errorString());
    const bool finished = co_await qCoro(process).waitForFinished(20s);
    if (!finished) {
        process.kill();
        co_await qCoro(process).waitForFinished(5s);
        co_return QStringLiteral("The proxy core did not finish checking the configuration in time");
    }
    // A crash counts as a refusal even if its exit code reads 0.
    if (process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0)
        co_return std::nullopt;
    LineSplitter lines;
    QStringList output = lines.feed(process.readAll());
    if (const auto rest = lines.flush())
        output << *rest;
    co_return coreFailureText(output).value_or(
        QStringLiteral("The proxy core refused the configuration (exit code %1)").arg(process.exitCode()));
}

} // namespace norv::tunnel
