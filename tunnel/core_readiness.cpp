/*
 * Checks, in order, that the TUN device opens read-write, that the core command resolves, that the
 * core's `version` output reports at least kOldestCore, and that an asset directory was found;
 * missingForConnecting returns the first problem met, or none. Each check runs with this process's
 * own rights, and the version run is synchronous, bounded by kVersionLimitMs.
 */
#include "core_readiness.h"

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <unistd.h>

#include <QFile>
#include <QProcess>
#include <QRegularExpression>

#include "control_protocol.h"

namespace norv::tunnel {
namespace {

constexpr int kVersionLimitMs = 5000;

std::optional<CoreProblem> tunProblem(const QString& device)
{
    // Opening is the whole test and the descriptor is closed at once; errno is read before any
    // other call can change it.
    const int fd = ::open(QFile::encodeName(device).constData(), O_RDWR | O_CLOEXEC);
    if (fd >= 0) {
        ::close(fd);
        return std::nullopt;
    }
    const QString reason = QString::fromLocal8Bit(std::strerror(errno));
    return CoreProblem{problem::tunUnusable,
                       QStringLiteral("The TUN device %1 cannot be opened: %2").arg(device, reason),
                       {device, reason}};
}

// Runs `<core> version` without any capability: it only prints.
QString versionOutput(const CoreCommand& command, const FoundCore& core)
{
    QProcess process;
    process.setProcessEnvironment(command.environmentFor(core));
    process.setStandardInputFile(QProcess::nullDevice());
    process.start(core.program, {QStringLiteral("version")}, QIODevice::ReadOnly);
    // On timeout the core is killed and its output dropped, so coreVersion finds nothing and the
    // core counts as of an unknown version.
    if (!process.waitForFinished(kVersionLimitMs)) {
        process.kill();
        process.waitForFinished(kVersionLimitMs);
        return {};
    }
    return QString::fromUtf8(process.readAllStandardOutput());
}

} // namespace

std::optional<QVersionNumber> coreVersion(const QString& versionOutput)
{
    // Matches only the start of the trimmed first line, a name then three numbers; the trailing \b
    // rejects a third number run straight into letters, such as 4a.
    static const QRegularExpression firstLine(QStringLiteral("^Xray (\\d+)\\.(\\d+)\\.(\\d+)\\b"));
    const auto match = firstLine.match(versionOutput.section(QLatin1Char('\n'), 0, 0).trimmed());
    if (!match.hasMatch())
        return std::nullopt;
    return QVersionNumber(match.captured(1).toInt(), match.captured(2).toInt(), match.captured(3).toInt());
}

std::optional<CoreProblem> missingForConnecting(const CoreCommand& command, const QString& tunDevice)
{
    if (!tunDevice.isEmpty())
        if (auto problem = tunProblem(tunDevice))
            return problem;
    const auto found = command.find();
    if (const auto* problem = std::get_if<CoreProblem>(&found))
        return *problem;
    const auto& core = std::get<FoundCore>(found);

    const auto version = coreVersion(versionOutput(command, core));
    // QVersionNumber compares segment by segment, so 26.6.3 is older than 26.6.27; a missing
    // version is reported like a too old one, with "?" as its argument.
    if (!version || *version < kOldestCore)
        return CoreProblem{problem::coreTooOld,
                           QStringLiteral("The proxy core %1 is %2; Norv VPN needs Xray-core %3 or later. "
                                          "Install a newer release of Xray-core.")
                               .arg(core.program,
                                    version ? QStringLiteral("version %1").arg(version->toString())
                                            : QStringLiteral("of an unknown version"),
                                    kOldestCore.toString()),
                           {core.program, version ? version->toString() : QStringLiteral("?"), kOldestCore.toString()}};
    if (core.assetDirectory.isEmpty())
        return CoreProblem{problem::geoFilesMissing,
                           QStringLiteral("The proxy core's data files geoip.dat and geosite.dat are missing. Put them "
                                          "next to %1 or in /usr/local/share/xray.")
                               .arg(core.program),
                           {core.program}};
    return std::nullopt;
}

} // namespace norv::tunnel
