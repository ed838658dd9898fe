#pragma once

#include <optional>

#include <sys/types.h>

#include <QtGlobal>

namespace norv::tunnel {

// The user id of the process at the other end of a connected Unix socket.
std::optional<uid_t> peerUid(qintptr socketDescriptor);

// True when the peer runs as the same user as this process.
bool isSameUserPeer(qintptr socketDescriptor);

} // namespace norv::tunnel
