#include "core_command.h"

#include <QFileInfo>
#include <QSettings>
#include <QStandardPaths>

#include "runtime_paths.h"

namespace norv::tunnel {

CoreCommand CoreCommand::fromSettings(const QString& option)
{
    if (!option.isEmpty())
        return {option};
    if (const QString fromEnvironment = qEnvironmentVariable("NORV_TUNNEL_CORE"); !fromEnvironment.isEmpty())
        return {fromEnvironment};
    const QSettings settings(settingsFile(), QSettings::IniFormat);
    if (const QString configured = settings.value(QStringLiteral("core")).toString(); !configured.isEmpty())
        return {configured};
    return {};
}

QString CoreCommand::settingsFile()
{
    return configDirectory() + QStringLiteral("/norv-tunnel.conf");
}

std::optional<QString> CoreCommand::resolve() const
{
    if (command.contains(QLatin1Char('/'))) {
        const QFileInfo file(command);
        if (file.isFile() && file.isExecutable())
            return file.absoluteFilePath();
        return std::nullopt;
    }
    const QString found = QStandardPaths::findExecutable(command);
    if (found.isEmpty())
        return std::nullopt;
    return found;
}

QString CoreCommand::notInstalledMessage() const
{
    const QString what = command.contains(QLatin1Char('/'))
        ? QStringLiteral("The proxy core %1 is missing or not executable.").arg(command)
        : QStringLiteral("The proxy core \"%1\" is not installed (it is not on PATH).").arg(command);
    return what
        + QStringLiteral(" Install Xray-core (the \"xray\" program) or set the path of the core as \"core\" in %1.")
              .arg(settingsFile());
}

} // namespace norv::tunnel
