/*
 * Deletes an extension's socket and core configuration, at once or only after the instance lock
 * proves no extension holds it.
 */
#include "leftovers.h"

#include <QFile>

#include "instance_lock.h"
#include "runtime_paths.h"

namespace norv::tunnel {

void removeRuntimeFiles(const QString& identifier)
{
    QFile::remove(socketPath(identifier));
    QFile::remove(coreConfigPath(identifier));
}

void removeLeftovers(const QString& identifier)
{
    if (!QFile::exists(lockPath(identifier)))
        return;
    InstanceLock lock(lockPath(identifier));
    // The lock is freed when `lock` leaves scope.
    if (lock.tryLock())
        removeRuntimeFiles(identifier);
}

} // namespace norv::tunnel
