/*
 * Checks the tunnel extension in stages and stops at the first failure. The locator must find it,
 * its --identify answer must equal the product identity, build version and identifier, it needs
 * the network-admin privilege, and its --check report must name no problem. Each Outcome carries
 * the executable path once one is found, and a problem from the readiness report is passed on as
 * the caller's error code.
 */
#include "extension_activation.h"

#include <QJsonDocument>
#include <QJsonObject>

#include "control_protocol.h"
#include "extension_query.h"
#include "tunnel_failure.h"

namespace corelink {
namespace {

using Result = ExtensionActivation::Result;
using Outcome = ExtensionActivation::Outcome;
using norv::tunnel::failureMessage;

// Always quotes, unlike the plug-in's shell word; an embedded quote becomes '\'', so a'b gives
// 'a'\''b'.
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
    if (!executable) {
        // Every searched directory goes into the message, so the user sees where the extension was
        // looked for.
        const QString looked = m_locator.directories().join(QStringLiteral(", "));
        co_return Outcome{
            Result::failed,
            failureMessage(
                QStringLiteral("EXTENSION_MISSING"), {looked},
                QStringLiteral("The tunnel extension norv-tunnel is not installed (looked in %1)").arg(looked)),
            {}};
    }

    // Copies: the caller may drop this object while the process runs.
    const QString identifier = m_identifier;
    const ExtensionPrivilege privilege = m_privilege;
    const QString path = *executable;

    // Ours, of the same build as the app, serving the identifier.
    const QString expected = QStringLiteral("%1 %2 %3")
                                 .arg(QLatin1String(norv::tunnel::kProductIdentity), QStringLiteral(NORV_VERSION),
                                      identifier);
    const ExtensionAnswer identity = co_await askExtension(path, QStringLiteral("--identify"));
    if (!identity.output)
        co_return Outcome{Result::failed, identity.failure, path};
    // The answer must match exactly; only its first 200 characters are echoed, which keeps long
    // output out of the message.
    if (*identity.output != expected)
        co_return Outcome{Result::failed,
                          failureMessage(QStringLiteral("EXTENSION_WRONG_IDENTITY"),
                                         {path, identity.output->left(200), expected},
                                         QStringLiteral("The tunnel extension %1 answers \"%2\" instead of \"%3\"")
                                             .arg(path, identity.output->left(200), expected)),
                          path};

    // Checked before --check, so readiness is judged with the privilege already in place.
    if (!privilege.isGranted(path))
        co_return Outcome{Result::needsApproval,
                          QStringLiteral("The tunnel extension needs the right to create network interfaces. "
                                         "Grant it once with: sudo setcap cap_net_admin+ep %1")
                              .arg(quotedForShell(path)),
                          path};

    // What connecting needs, checked with the extension's own privilege.
    const ExtensionAnswer readiness = co_await askExtension(path, QStringLiteral("--check"));
    if (!readiness.output)
        co_return Outcome{Result::failed, readiness.failure, path};
    // Output that is not a JSON object gives an empty report, which names no problem and ends in
    // activated.
    const QJsonObject report = QJsonDocument::fromJson(readiness.output->toUtf8()).object();
    if (const QString problem = report.value(QStringLiteral("problem")).toString(); !problem.isEmpty())
        co_return Outcome{Result::failed, report.value(QStringLiteral("message")).toString(), path, problem.toLatin1()};
    co_return Outcome{Result::activated, {}, path};
}

} // namespace corelink
