#include "extension_activation.h"

#include <QProcess>

#include <QCoro/QCoroProcess>

namespace corelink {
namespace {

constexpr auto kIdentifyLimit = std::chrono::seconds(5);

using Result = ExtensionActivation::Result;
using Outcome = ExtensionActivation::Outcome;

QString quotedForShell(const QString& path)
{
    QString quoted = path;
    quoted.replace(QLatin1Char('\''), QStringLiteral("'\\''"));
    return QLatin1Char('\'') + quoted + QLatin1Char('\'');
}

} // namespace

ExtensionActivation::ExtensionActivation(QString identifier, ExtensionLocator locator, ExtensionPrivilege privilege)
    : m_identifier(std::move(identifier)), m_locator(std::move(locator)), m_privilege(std::move(privilege))
{
}

QCoro::Task<Outcome> ExtensionActivation::activate() const
{
    const auto executable = m_locator.find();
    if (!executable)
        co_return Outcome{Result::failed,
                          QStringLiteral("The tunnel extension norv-tunnel is not installed (looked in %1)")
                              .arg(m_locator.directories().join(QStringLiteral(", "))),
                          {}};

    // Copies: the caller may drop this object while the process runs.
    const QString identifier = m_identifier;
    const ExtensionPrivilege privilege = m_privilege;
    const QString path = *executable;

    QProcess process;
    process.setProgram(path);
    process.setArguments({QStringLiteral("--identify")});
    process.setStandardInputFile(QProcess::nullDevice());
    const bool started = co_await qCoro(process).start(QIODevice::ReadOnly, kIdentifyLimit);
    if (!started)
        co_return Outcome{Result::failed,
                          QStringLiteral("The tunnel extension %1 cannot be run: %2").arg(path, process.errorString()),
                          path};
    const bool finished = co_await qCoro(process).waitForFinished(kIdentifyLimit);
    if (!finished) {
        process.kill();
        co_await qCoro(process).waitForFinished(kIdentifyLimit);
        co_return Outcome{Result::failed, QStringLiteral("The tunnel extension %1 does not answer").arg(path), path};
    }
    const QString answer = QString::fromUtf8(process.readAllStandardOutput()).trimmed();
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0 || answer != identifier)
        co_return Outcome{Result::failed,
                          QStringLiteral("The tunnel extension %1 answers \"%2\" instead of \"%3\"")
                              .arg(path, answer.left(200), identifier),
                          path};

    if (!privilege.isGranted(path))
        co_return Outcome{Result::needsApproval,
                          QStringLiteral("The tunnel extension needs the right to create network interfaces. "
                                         "Grant it once with: sudo setcap cap_net_admin+ep %1")
                              .arg(quotedForShell(path)),
                          path};
    co_return Outcome{Result::activated, {}, path};
}

} // namespace corelink
