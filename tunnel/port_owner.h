#pragma once

#include <QList>
#include <QString>

namespace norv::tunnel {

// A process that holds a socket.
struct SocketHolder {
    qint64 pid = 0;
    qint64 processGroup = 0;
    QString name;
};

// The inodes of the TCP sockets listening on `port` of a loopback or
// wildcard address, IPv4 and IPv6, as /proc/net/tcp and tcp6 list them.
QList<quint64> loopbackListeners(quint16 port, const QString& proc = QStringLiteral("/proc"));

// The processes whose descriptors hold the socket with this inode, as far
// as /proc lets us see them (another user's are hidden).
QList<SocketHolder> socketHolders(quint64 inode, const QString& proc = QStringLiteral("/proc"));

// Who listens on the port, for a message: "xray (process 123)", "another
// user's program", or empty when nobody does.
QString listenerDescription(quint16 port);

// Whether the listener on the port belongs to a process of this group.
bool listenerBelongsToGroup(quint16 port, qint64 processGroup);

} // namespace norv::tunnel
