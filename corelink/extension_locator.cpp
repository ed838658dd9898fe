/*
 * Searches an ordered list of directories for the extension executable and returns the absolute
 * path of the first regular, executable file with that name. The default list is the host's own
 * directory, then libexec/norv-vpn beside it, then the configured install directory.
 */
#include "extension_locator.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

#include "control_protocol.h"

namespace corelink {

ExtensionLocator::ExtensionLocator() : m_directories(defaultDirectories()) {}

ExtensionLocator::ExtensionLocator(QStringList directories) : m_directories(std::move(directories)) {}

QStringList ExtensionLocator::defaultDirectories()
{
    const QString beside = QCoreApplication::applicationDirPath();
    QStringList directories{beside, QDir::cleanPath(beside + QStringLiteral("/../libexec/norv-vpn"))};
    const QString installed = QStringLiteral(NORV_LIBEXEC_DIR);
    // Added only when it differs from the first two entries, so find checks no directory twice.
    if (!directories.contains(installed))
        directories << installed;
    return directories;
}

std::optional<QString> ExtensionLocator::find() const
{
    for (const QString& directory : m_directories) {
        const QFileInfo candidate(QDir(directory).filePath(QLatin1String(norv::tunnel::kExecutableName)));
        // A directory or non-executable file of that name is passed over for later directories.
        if (candidate.isFile() && candidate.isExecutable())
            return candidate.absoluteFilePath();
    }
    return std::nullopt;
}

} // namespace corelink
