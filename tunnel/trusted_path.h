#pragma once

#include <functional>
#include <optional>

#include <sys/types.h>

#include <QString>

namespace norv::tunnel {

// Owner and permission bits of a path, as lstat() gives them.
struct PathOwnership {
    uid_t owner = 0;
    mode_t mode = 0;
};
using OwnershipLookup = std::function<std::optional<PathOwnership>(const QString& path)>;

// lstat() of the real file system.
std::optional<PathOwnership> lookUpOwnership(const QString& path);

// Why a file that a privileged program runs or reads cannot be trusted: it,
// or a folder above it, is missing, not owned by root, or writable by group
// or others, so that another user could change or swap it. A symbolic link
// counts by its owner alone (its mode means nothing). None when the whole
// chain is root's alone. `path` must be absolute.
std::optional<QString> untrustedReason(const QString& path, const OwnershipLookup& lookup);

// untrustedReason() on the real file system, for the path as named and for
// the file it leads to through symbolic links.
std::optional<QString> untrustedReason(const QString& path);

} // namespace norv::tunnel
