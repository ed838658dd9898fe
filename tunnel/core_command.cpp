/*
 * Decides which proxy core program to run and with what environment. fromSettings builds an
 * unprivileged CoreCommand from the option, the environment or the user settings file, while
 * fromSystemSettings sets trustedOnly and reads only root's settings file. find then resolves the
 * program and a folder holding both geo files, or returns a CoreProblem with a code, a log message
 * and its values. environmentFor builds the process environment from the resulting FoundCore. In
 * trusted mode the settings file, the chosen program and the geo files must all have no
 * untrustedReason.
 */
#include "core_command.h"

#include <pwd.h>
#include <unistd.h>

#include <QDir>
#include <QFileInfo>
#include <QSettings>
#include <QStandardPaths>

#include "control_protocol.h"
#include "runtime_paths.h"
#include "trusted_path.h"

namespace norv::tunnel {
namespace {

// These are the candidates in trusted mode when the settings name no core, tried in this order.
const QStringList kTrustedCores = {QStringLiteral("/usr/local/bin/xray"), QStringLiteral("/usr/bin/xray")};
const QStringList kSystemAssetDirectories = {QStringLiteral("/usr/local/share/xray"),
                                             QStringLiteral("/usr/share/xray")};
// A folder counts only when it holds both of these files.
const QStringList kGeoFiles = {QStringLiteral("geoip.dat"), QStringLiteral("geosite.dat")};
constexpr char kInstallHint[] = "Install Xray-core 26.6.27 or later (the \"xray\" program) as /usr/local/bin/xray";

QString configuredCore(const QString& file)
{
    // A missing file or key reads as an empty string, which callers treat as not set.
    return QSettings(file, QSettings::IniFormat).value(QStringLiteral("core")).toString();
}

bool isExecutableFile(const QString& path)
{
    const QFileInfo file(path);
    return file.isFile() && file.isExecutable();
}

bool hasGeoFiles(const QString& directory)
{
    return std::all_of(kGeoFiles.begin(), kGeoFiles.end(),
                       [&](const QString& name) { return QFileInfo(QDir(directory).filePath(name)).isFile(); });
}

bool geoFilesAreTrusted(const QString& directory)
{
    // A folder passes only when none of its geo files has an untrusted reason.
    return std::none_of(kGeoFiles.begin(), kGeoFiles.end(), [&](const QString& name) {
        return untrustedReason(QDir(directory).filePath(name)).has_value();
    });
}

} // namespace

CoreCommand CoreCommand::fromSettings(const QString& option)
{
    // The first non-empty source wins: the option, then $NORV_TUNNEL_CORE, then the user settings
    // file. Otherwise the member default "xray" applies.
    if (!option.isEmpty())
        return {option};
    if (const QString fromEnvironment = qEnvironmentVariable("NORV_TUNNEL_CORE"); !fromEnvironment.isEmpty())
        return {fromEnvironment};
    if (const QString configured = configuredCore(settingsFile()); !configured.isEmpty())
        return {configured};
    return {};
}

CoreCommand CoreCommand::fromSystemSettings(const QString& file)
{
    // The settings file counts only while nobody but root can change it.
    QString configured;
    // An untrusted or missing file leaves configured empty, so the trusted default candidates are
    // used.
    if (QFileInfo::exists(file) && !untrustedReason(file))
        configured = configuredCore(file);
    return {configured.isEmpty() ? QString() : configured, true};
}

QString CoreCommand::settingsFile()
{
    return configDirectory() + QStringLiteral("/norv-tunnel.conf");
}

QString CoreCommand::systemSettingsFile()
{
    return QStringLiteral("/etc/norv-vpn/norv-tunnel.conf");
}

std::variant<FoundCore, CoreProblem> CoreCommand::find() const
{
    QString program;
    if (trustedOnly) {
        // A configured path is the only candidate tried.
        const QStringList candidates = command.isEmpty() ? kTrustedCores : QStringList{command};
        for (const QString& candidate : candidates) {
            // The first existing candidate is either rejected as untrusted or taken, and later
            // candidates are not looked at. If /usr/local/bin/xray exists but is untrusted,
            // /usr/bin/xray is never tried.
            if (!QFileInfo::exists(candidate))
                continue;
            if (const auto reason = untrustedReason(candidate))
                return CoreProblem{problem::coreUntrusted,
                                   QStringLiteral("The proxy core %1 is not used: %2. It and every folder above it "
                                                  "must belong to root and be writable by nobody else.")
                                       .arg(candidate, *reason),
                                   {candidate, *reason}};
            program = candidate;
            break;
        }
        // A trusted path that is not an executable regular file is also reported as missing.
        if (program.isEmpty() || !isExecutableFile(program))
            return CoreProblem{
                problem::coreMissing,
                QStringLiteral("No proxy core is installed at %1. %2, or name it as \"core\" in %3.")
                    .arg(candidates.join(QStringLiteral(" or ")), QLatin1String(kInstallHint), systemSettingsFile()),
                {candidates.join(QStringLiteral(" or ")), systemSettingsFile()}};
    } else {
        // A command containing a slash is taken as a path, relative ones against the working
        // directory, and made absolute. A bare name is looked up on PATH.
        program = command.contains(QLatin1Char('/'))
                      ? (isExecutableFile(command) ? QFileInfo(command).absoluteFilePath() : QString())
                      : QStandardPaths::findExecutable(command);
        if (program.isEmpty())
            return CoreProblem{
                problem::coreMissing,
                (command.contains(QLatin1Char('/'))
                     ? QStringLiteral("The proxy core %1 is missing or not executable.").arg(command)
                     : QStringLiteral("The proxy core \"%1\" is not installed (it is not on PATH).").arg(command))
                    + QStringLiteral(" %1, or set the path of the core as \"core\" in %2.")
                          .arg(QLatin1String(kInstallHint), settingsFile()),
                {command, settingsFile()}};
    }

    // Geo data is searched in the program's own folder, then $XRAY_LOCATION_ASSET (unprivileged
    // only), then the system folders, and the first qualifying folder wins.
    QStringList directories{QFileInfo(program).absolutePath()};
    if (!trustedOnly)
        if (const QString fromEnvironment = qEnvironmentVariable("XRAY_LOCATION_ASSET"); !fromEnvironment.isEmpty())
            directories << fromEnvironment;
    directories << kSystemAssetDirectories;
    for (const QString& directory : std::as_const(directories))
        if (hasGeoFiles(directory) && (!trustedOnly || geoFilesAreTrusted(directory)))
            return FoundCore{program, directory};
    // With no qualifying folder the asset directory stays empty and no variable is set for it.
    return FoundCore{program, {}};
}

QProcessEnvironment CoreCommand::environmentFor(const FoundCore& core) const
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    if (trustedOnly) {
        // A trusted core starts from an empty environment and gets only a fixed PATH and the home
        // folder of the real user id, when that user is known.
        environment = {};
        environment.insert(QStringLiteral("PATH"), QStringLiteral("/usr/local/bin:/usr/bin:/bin"));
        if (const passwd* user = ::getpwuid(::getuid()))
            environment.insert(QStringLiteral("HOME"), QString::fromLocal8Bit(user->pw_dir));
    }
    // This setting replaces any inherited XRAY_LOCATION_ASSET.
    if (!core.assetDirectory.isEmpty())
        environment.insert(QStringLiteral("XRAY_LOCATION_ASSET"), core.assetDirectory);
    return environment;
}

} // namespace norv::tunnel
