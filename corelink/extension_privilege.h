#pragma once

#include <functional>

#include <sys/types.h>

#include <QByteArray>
#include <QString>

namespace corelink {

// Whether the extension may create a TUN device: the user is root, or the
// executable carries the cap_net_admin file capability. Both checks can be
// replaced, so that the decision is testable as any user.
struct ExtensionPrivilege {
    std::function<uid_t()> effectiveUid;
    std::function<bool(const QString& executable)> hasNetAdminCapability;

    ExtensionPrivilege();

    bool isGranted(const QString& executable) const;
};

// Reads the "security.capability" attribute of a file.
bool fileHasNetAdminCapability(const QString& path);

// Whether a raw "security.capability" value (any revision) puts `capability`
// into the permitted set.
bool capabilityIsPermitted(const QByteArray& attribute, int capability);

} // namespace corelink
