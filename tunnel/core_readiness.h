#pragma once

#include <optional>

#include <QString>
#include <QVersionNumber>

#include "core_command.h"

namespace norv::tunnel {

// The oldest core whose tunnel inbound reports traffic counters.
inline const QVersionNumber kOldestCore(26, 6, 27);

// The version in the first line of `xray version` ("Xray 26.6.27 (…) …").
std::optional<QVersionNumber> coreVersion(const QString& versionOutput);

// What connecting needs and lacks, checked with this process's privilege:
// a usable TUN device, a core at a place it may be taken from, recent
// enough, with its geo data. None when all is there. An empty `tunDevice`
// is not checked.
std::optional<CoreProblem> missingForConnecting(const CoreCommand& command,
                                                const QString& tunDevice = QStringLiteral("/dev/net/tun"));

} // namespace norv::tunnel
