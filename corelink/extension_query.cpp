/*
 * Runs the tunnel extension as a short-lived child with one command-line option and turns the run
 * into an ExtensionAnswer. A clean zero exit gives the trimmed standard output; anything else
 * gives no output and a coded failure message. blockInPlace and removeBlock locate the executable
 * and put the --blocking and --unblock questions to it, logging failures rather than passing them
 * on.
 */
#include "extension_query.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>

#include <QCoro/QCoroProcess>

#include "log_categories.h"
#include "tunnel_failure.h"

namespace corelink {

namespace {

// Applies separately to starting, to finishing and to the wait after a kill, so one hung run can
// take up to three of these.
constexpr auto kAnswerLimit = std::chrono::seconds(15);

using norv::tunnel::failureMessage;

} // namespace

QCoro::Task<ExtensionAnswer> askExtension(QString path, QString option)
{
    QProcess process;
    process.setProgram(path);
    process.setArguments({option});
    // With standard input on the null device, an extension that reads input sees end of file at
    // once instead of waiting.
    process.setStandardInputFile(QProcess::nullDevice());
    const bool started = co_await qCoro(process).start(QIODevice::ReadOnly, kAnswerLimit);
    if (!started)
        co_return ExtensionAnswer{
            std::nullopt,
            failureMessage(
                QStringLiteral("EXTENSION_CANNOT_RUN"), {path, process.errorString()},
                QStringLiteral("The tunnel extension %1 cannot be run: %2").arg(path, process.errorString()))};
    const bool finished = co_await qCoro(process).waitForFinished(kAnswerLimit);
    if (!finished) {
        // A process still running at the limit is killed and waited for, again bounded, before the
        // failure is reported.
        process.kill();
        co_await qCoro(process).waitForFinished(kAnswerLimit);
        co_return ExtensionAnswer{std::nullopt,
                                  failureMessage(QStringLiteral("EXTENSION_NOT_ANSWERING"), {path},
                                                 QStringLiteral("The tunnel extension %1 does not answer").arg(path))};
    }
    // Output is read before the exit check so that a failing run's message can quote up to 200
    // characters of it.
    const QString output = QString::fromUtf8(process.readAllStandardOutput()).trimmed();
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
        co_return ExtensionAnswer{
            std::nullopt,
            failureMessage(QStringLiteral("EXTENSION_FAILS"), {path, output.left(200)},
                           QStringLiteral("The tunnel extension %1 fails (\"%2\")").arg(path, output.left(200)))};
    co_return ExtensionAnswer{output, {}};
}

QCoro::Task<bool> blockInPlace(ExtensionLocator locator)
{
    std::optional<QString> executable = locator.find();
    if (!executable)
        co_return false;
    // Named and moved in: g++ 12 destroys temporaries of a co_await expression twice.
    QString option = QStringLiteral("--blocking");
    const ExtensionAnswer answer = co_await askExtension(std::move(*executable), std::move(option));
    if (!answer.output) {
        qCWarning(lcQuery).noquote() << "cannot tell whether the kill switch blocks:" << answer.failure;
        co_return false;
    }
    // Text that is not a JSON object gives an empty object, and a missing or non-boolean
    // "blocking" member then reads as false.
    const QJsonObject report = QJsonDocument::fromJson(answer.output->toUtf8()).object();
    co_return report.value(QStringLiteral("blocking")).toBool();
}

QCoro::Task<void> removeBlock(ExtensionLocator locator)
{
    std::optional<QString> executable = locator.find();
    if (!executable)
        co_return;
    QString option = QStringLiteral("--unblock");
    const ExtensionAnswer answer = co_await askExtension(std::move(*executable), std::move(option));
    if (!answer.output)
        qCWarning(lcQuery).noquote() << "cannot end the kill switch's block:" << answer.failure;
}

} // namespace corelink
