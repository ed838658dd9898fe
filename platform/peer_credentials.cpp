/*
 * Reads a Unix socket peer's credentials through SO_PEERCRED and compares their uid with this
 * process's effective uid.
 */
#include "peer_credentials.h"

#include <sys/socket.h>
#include <unistd.h>

namespace norv::tunnel {

std::optional<uid_t> peerUid(qintptr socketDescriptor)
{
    struct ucred credentials {};
    socklen_t length = sizeof credentials;
    if (socketDescriptor < 0
        || ::getsockopt(static_cast<int>(socketDescriptor), SOL_SOCKET, SO_PEERCRED, &credentials, &length) != 0)
        return std::nullopt;
    return credentials.uid;
}

bool isSameUserPeer(qintptr socketDescriptor)
{
    const auto uid = peerUid(socketDescriptor);
    // A failed lookup counts as another user.
    return uid && *uid == ::geteuid();
}

} // namespace norv::tunnel
