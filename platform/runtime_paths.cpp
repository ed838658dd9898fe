/*
 * Builds every per-identifier path as runtimeDirectory()/<identifier><suffix> and checks
 * identifiers before they reach file names. The runtime base comes from XDG_RUNTIME_DIR, then Qt's
 * runtime location.
 */
#include "runtime_paths.h"

#include <QRegularExpression>
#include <QStandardPaths>

namespace norv::tunnel {
namespace {

QString inRuntimeDirectory(const QString& identifier, QLatin1StringView suffix)
{
    return runtimeDirectory() + QLatin1Char('/') + identifier + suffix;
}

} // namespace

bool isValidIdentifier(const QString& identifier)
{
    // The first class excludes '.', so "." and ".." never match; '/' matches neither class, and at
    // most 199 more characters are allowed.
    static const QRegularExpression pattern(QStringLiteral("^[A-Za-z0-9_-][A-Za-z0-9._-]{0,199}$"));
    return pattern.match(identifier).hasMatch();
}

QString runtimeDirectory()
{
    QString base = qEnvironmentVariable("XDG_RUNTIME_DIR");
    // An empty value counts as unset.
    if (base.isEmpty())
        base = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    return base + QStringLiteral("/norv-vpn");
}

QString socketPath(const QString& identifier)
{
    // For identifier "a.b" this is <base>/norv-vpn/a.b.sock.
    return inRuntimeDirectory(identifier, QLatin1StringView(".sock"));
}

QString lockPath(const QString& identifier)
{
    return inRuntimeDirectory(identifier, QLatin1StringView(".lock"));
}

QString coreConfigPath(const QString& identifier)
{
    return inRuntimeDirectory(identifier, QLatin1StringView(".config.json"));
}

QString extensionLogPath(const QString& identifier)
{
    return inRuntimeDirectory(identifier, QLatin1StringView(".log"));
}

QString lastErrorPath(const QString& identifier)
{
    return inRuntimeDirectory(identifier, QLatin1StringView(".last-error"));
}

QString configDirectory()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + QStringLiteral("/norv-vpn");
}

} // namespace norv::tunnel
