#pragma once

#include <QHostAddress>
#include <QList>

namespace norv::tunnel {

// The name servers of a resolv.conf text, without loopback ones (a local
// stub forwards to servers that systemd-resolved names, see ResolvedLink).
QList<QHostAddress> resolversOf(const QByteArray& resolvConf);

// The name servers the machine's programs ask: /etc/resolv.conf, and those
// systemd-resolved uses when it runs.
QList<QHostAddress> machineResolvers();

} // namespace norv::tunnel
