/*
 * Creates private directories and writes files atomically. Every failing system call becomes a
 * FileError whose text names the step, the path and strerror. writePrivateFile makes the target's
 * directory private, writes a .tmp sibling, syncs and closes it, renames it over the target, then
 * syncs the directory. Readers see either the old content or all of the new.
 */
#include "private_file.h"

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFileInfo>

namespace norv::tunnel {
namespace {

[[noreturn]] void fail(const QString& what, const QString& path, int error)
{
    throw FileError(
        (what + QStringLiteral(" %1: %2").arg(path, QString::fromLocal8Bit(std::strerror(error)))).toStdString());
}

void fsyncDirectory(const QString& directory)
{
    // A directory that cannot be opened is ignored here: the rename has already happened, so only
    // its durability is at stake.
    const int fd = ::open(QFile::encodeName(directory).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return;
    ::fsync(fd);
    ::close(fd);
}

} // namespace

void ensurePrivateDirectory(const QString& path)
{
    if (!QDir().mkpath(path))
        fail(QStringLiteral("Cannot create the directory"), path, errno);
    const QByteArray native = QFile::encodeName(path);
    struct stat info {};
    if (::lstat(native.constData(), &info) != 0)
        fail(QStringLiteral("Cannot inspect the directory"), path, errno);
    // lstat does not follow links, so a symbolic link to a directory fails as "not a directory".
    if (!S_ISDIR(info.st_mode))
        fail(QStringLiteral("Not a directory:"), path, ENOTDIR);
    if (info.st_uid != ::geteuid())
        fail(QStringLiteral("The directory belongs to another user:"), path, EPERM);
    // Any other mode, such as 0755 or one with a setgid bit, is reset to exactly 0700.
    if ((info.st_mode & 07777) != 0700 && ::chmod(native.constData(), 0700) != 0)
        fail(QStringLiteral("Cannot make the directory private"), path, errno);
}

void writePrivateFile(const QString& path, const QByteArray& content)
{
    const QString directory = QFileInfo(path).absolutePath();
    ensurePrivateDirectory(directory);
    const QString temporary = path + QStringLiteral(".tmp");
    const QByteArray nativeTemporary = QFile::encodeName(temporary);
    ::unlink(nativeTemporary.constData());
    const int fd = ::open(nativeTemporary.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0)
        fail(QStringLiteral("Cannot create"), temporary, errno);
    qsizetype written = 0;
    while (written < content.size()) {
        const ssize_t step = ::write(fd, content.constData() + written, static_cast<size_t>(content.size() - written));
        // A write interrupted by a signal is retried.
        if (step < 0 && errno == EINTR)
            continue;
        if (step < 0) {
            const int error = errno;
            ::close(fd);
            ::unlink(nativeTemporary.constData());
            fail(QStringLiteral("Cannot write"), temporary, error);
        }
        written += step;
    }
    if (::fsync(fd) != 0 || ::close(fd) != 0) {
        const int error = errno;
        ::unlink(nativeTemporary.constData());
        fail(QStringLiteral("Cannot write"), temporary, error);
    }
    if (::rename(nativeTemporary.constData(), QFile::encodeName(path).constData()) != 0) {
        const int error = errno;
        ::unlink(nativeTemporary.constData());
        fail(QStringLiteral("Cannot replace"), path, error);
    }
    fsyncDirectory(directory);
}

} // namespace norv::tunnel
