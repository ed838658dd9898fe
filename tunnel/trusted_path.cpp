/*
 * Decides whether a file a privileged program uses can be trusted by checking each step from the
 * root down to the file through an ownership lookup. The one-argument form uses lstat and also
 * checks the chain of the file that symbolic links lead to.
 */
#include "trusted_path.h"

#include <sys/stat.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace norv::tunnel {

std::optional<PathOwnership> lookUpOwnership(const QString& path)
{
    struct stat info {};
    if (::lstat(QFile::encodeName(path).constData(), &info) != 0)
        return std::nullopt;
    return PathOwnership{info.st_uid, info.st_mode};
}

std::optional<QString> untrustedReason(const QString& path, const OwnershipLookup& lookup)
{
    if (!QDir::isAbsolutePath(path))
        return QStringLiteral("%1 is not an absolute path").arg(path);
    // Every step from the root down, the file itself last.
    QString step;
    // cleanPath removes "." and ".." by text alone, so "/a/../b/f" checks "/", "/b" and "/b/f".
    const QStringList parts = QDir::cleanPath(path).split(QLatin1Char('/'), Qt::SkipEmptyParts);
    for (qsizetype i = -1; i < parts.size(); ++i) {
        // Starting at -1 checks the root first; i == 0 starts from an empty string to avoid "//":
        // "/usr/bin/x" gives "/", "/usr", "/usr/bin", "/usr/bin/x".
        step = i < 0 ? QStringLiteral("/") : (i == 0 ? QString() : step) + QLatin1Char('/') + parts[i];
        const auto ownership = lookup(step);
        if (!ownership)
            return QStringLiteral("%1 does not exist").arg(step);
        if (ownership->owner != 0)
            return QStringLiteral("%1 is owned by uid %2, not by root").arg(step).arg(ownership->owner);
        // A link's mode bits are skipped; otherwise any group or others write bit fails, naming
        // others when both are set.
        if (!S_ISLNK(ownership->mode) && (ownership->mode & (S_IWGRP | S_IWOTH)))
            return QStringLiteral("%1 is writable by %2")
                .arg(step, (ownership->mode & S_IWOTH) ? QStringLiteral("others") : QStringLiteral("its group"));
    }
    return std::nullopt;
}

std::optional<QString> untrustedReason(const QString& path)
{
    if (auto reason = untrustedReason(path, lookUpOwnership))
        return reason;
    // lstat saw only the links themselves, so the resolved target's own chain is checked too; an
    // empty canonical path means it leads nowhere.
    const QString target = QFileInfo(path).canonicalFilePath();
    if (target.isEmpty())
        return QStringLiteral("%1 does not exist").arg(path);
    return target == path ? std::nullopt : untrustedReason(target, lookUpOwnership);
}

} // namespace norv::tunnel
