/*
 * Gathers the machine's name servers from resolv.conf text and from systemd-resolved, dropping
 * loopback addresses and duplicates. Addresses keep the order in which they are first seen.
 */
#include "system_resolvers.h"

#include <QFile>

#include "resolved_link.h"

namespace norv::tunnel {

QList<QHostAddress> resolversOf(const QByteArray& resolvConf)
{
    QList<QHostAddress> resolvers;
    for (const QByteArray& line : resolvConf.split('\n')) {
        // Words are split after collapsing blanks and tabs; comments and other keywords fail the
        // "nameserver" test.
        const QList<QByteArray> words = line.simplified().split(' ');
        if (words.size() < 2 || words[0] != "nameserver")
            continue;
        // A scoped IPv6 address ("fe80::1%eth0") counts by its address.
        const QHostAddress address(QString::fromLatin1(words[1].split('%').first()));
        // An unparsable word gives a null address and is skipped, as is a loopback one such as a
        // local stub.
        if (!address.isNull() && !address.isLoopback() && !resolvers.contains(address))
            resolvers << address;
    }
    return resolvers;
}

QList<QHostAddress> machineResolvers()
{
    QList<QHostAddress> resolvers;
    QFile file(QStringLiteral("/etc/resolv.conf"));
    if (file.open(QIODevice::ReadOnly))
        resolvers = resolversOf(file.read(64 * 1024));
    for (const QHostAddress& address : ResolvedLink::servers())
        if (!address.isLoopback() && !resolvers.contains(address))
            resolvers << address;
    return resolvers;
}

} // namespace norv::tunnel
