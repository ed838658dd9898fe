/*
 * Finds which processes listen on a TCP port of a loopback or wildcard address by reading the
 * kernel's socket tables under a proc root. It then matches each listening socket's inode against
 * every process's descriptor links. loopbackListeners yields the inodes, socketHolders turns one
 * inode into visible processes with name and process group, and the last two functions combine
 * both for a user message or an ownership test. The proc root is a parameter, "/proc" by default.
 */
#include "port_owner.h"

#include <unistd.h>

#include <QDir>
#include <QFile>

namespace norv::tunnel {
namespace {

// The value the state column (fourth field of a table row) must equal for the row to count as a
// listener.
constexpr char kListenState[] = "0A";

// The address part of "0100007F:2A3D" (IPv4) or 32 hex digits (IPv6), in
// the kernel's byte order per 32-bit word.
bool isLoopbackOrWildcard(const QByteArray& address)
{
    // The address is upper-cased before the lookup, so lower-case hex in the table still matches;
    // any address not listed returns false.
    static const QList<QByteArray> accepted = {
        "00000000",
        "0100007F",                         // 0.0.0.0, 127.0.0.1
        "00000000000000000000000000000000", // ::
        "00000000000000000000000001000000", // ::1
        "0000000000000000FFFF00000100007F", // ::ffff:127.0.0.1
        "0000000000000000FFFF000000000000", // ::ffff:0.0.0.0
    };
    return accepted.contains(address.toUpper());
}

QByteArray linkTarget(const QString& path)
{
    char target[64];
    // readlink adds no terminating zero, so the returned length sizes the result; on failure (-1)
    // the empty array returned never equals a "socket:[…]" text.
    const ssize_t length = ::readlink(QFile::encodeName(path).constData(), target, sizeof target);
    return length > 0 ? QByteArray(target, length) : QByteArray();
}

} // namespace

QList<quint64> loopbackListeners(quint16 port, const QString& proc)
{
    QList<quint64> inodes;
    // Both tables feed one list; a table that cannot be opened is skipped, not treated as an
    // error.
    for (const char* table : {"/net/tcp", "/net/tcp6"}) {
        QFile file(proc + QLatin1String(table));
        if (!file.open(QIODevice::ReadOnly))
            continue;
        file.readLine(); // the heading
        while (!file.atEnd()) {
            // simplified() collapses runs of blanks so fields index reliably: 1 is address:port, 3
            // the state, 9 the inode; shorter rows are skipped.
            const QList<QByteArray> fields = file.readLine().simplified().split(' ');
            if (fields.size() < 10 || fields[3] != kListenState)
                continue;
            const QList<QByteArray> local = fields[1].split(':');
            bool ok = false;
            // The port is hex in the table: "2A3D" parses to 10813. `ok` is read after the call
            // has set it, so an unparsable port never matches.
            if (local.size() == 2 && local[1].toUShort(&ok, 16) == port && ok && isLoopbackOrWildcard(local[0]))
                inodes << fields[9].toULongLong();
        }
    }
    return inodes;
}

QList<SocketHolder> socketHolders(quint64 inode, const QString& proc)
{
    // The link text of a socket descriptor, e.g. inode 4242 gives "socket:[4242]".
    const QByteArray wanted = "socket:[" + QByteArray::number(inode) + ']';
    QList<SocketHolder> holders;
    const QStringList entries = QDir(proc).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString& entry : entries) {
        bool number = false;
        const qint64 pid = entry.toLongLong(&number);
        if (!number)
            continue;
        const QString fdDirectory = proc + QLatin1Char('/') + entry + QStringLiteral("/fd");
        // QDir::System is needed because a socket link leads to no file and would otherwise not be
        // listed; an unreadable fd folder yields an empty list.
        const QStringList descriptors = QDir(fdDirectory).entryList(QDir::Files | QDir::System | QDir::NoDotAndDotDot);
        const bool holds = std::any_of(descriptors.begin(), descriptors.end(), [&](const QString& fd) {
            return linkTarget(fdDirectory + QLatin1Char('/') + fd) == wanted;
        });
        if (!holds)
            continue;
        QFile stat(proc + QLatin1Char('/') + entry + QStringLiteral("/stat"));
        if (!stat.open(QIODevice::ReadOnly))
            continue;
        // "pid (name) state ppid pgrp …": the name may hold spaces and parentheses.
        const QByteArray line = stat.readAll();
        const qsizetype open = line.indexOf('(');
        const qsizetype close = line.lastIndexOf(')');
        if (open < 0 || close < open)
            continue;
        // close + 2 skips ") ", so rest[0] is the state, rest[1] the parent and rest[2] the
        // process group: "7 (a (b) c) S 1 7 …" gives name "a (b) c" and group 7.
        const QList<QByteArray> rest = line.mid(close + 2).split(' ');
        holders << SocketHolder{pid, rest.size() > 2 ? rest[2].toLongLong() : 0,
                                QString::fromUtf8(line.mid(open + 1, close - open - 1))};
    }
    return holders;
}

QString listenerDescription(quint16 port)
{
    const QList<quint64> inodes = loopbackListeners(port);
    if (inodes.isEmpty())
        return {};
    // The first visible holder of any listening socket is named; listeners whose holders /proc
    // hides fall through to the generic text.
    for (quint64 inode : inodes)
        for (const SocketHolder& holder : socketHolders(inode))
            return QStringLiteral("%1 (process %2)").arg(holder.name).arg(holder.pid);
    return QStringLiteral("another user's program");
}

bool listenerBelongsToGroup(quint16 port, qint64 processGroup)
{
    const QList<quint64> inodes = loopbackListeners(port);
    // False with no listener; otherwise every listening socket, IPv4 and IPv6 alike, needs at
    // least one holder in the group, so one with no visible holder makes the answer false.
    return !inodes.isEmpty() && std::all_of(inodes.begin(), inodes.end(), [&](quint64 inode) {
        const QList<SocketHolder> holders = socketHolders(inode);
        return std::any_of(holders.begin(), holders.end(),
                           [&](const SocketHolder& holder) { return holder.processGroup == processGroup; });
    });
}

} // namespace norv::tunnel
