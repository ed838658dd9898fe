#pragma once

#include <QHostAddress>
#include <QList>

namespace norv::tunnel {

// The tunnel's link as systemd-resolved sees it, when resolved runs: while
// set, every name goes to the tunnel's DNS address ("~." and the default
// route); reverted when the object goes. Without resolved (no system bus, not
// running) it does nothing.
class ResolvedLink {
public:
    ResolvedLink() = default;
    ~ResolvedLink();
    ResolvedLink(const ResolvedLink&) = delete;
    ResolvedLink& operator=(const ResolvedLink&) = delete;

    // False when resolved refused it (its reason goes to the log).
    bool set(int deviceIndex, const QList<QHostAddress>& dnsServers);
    void revert();

    // Whether systemd-resolved answers on the system bus.
    static bool isRunning();
    // The DNS servers resolved uses on every link.
    static QList<QHostAddress> servers();

private:
    int m_deviceIndex = 0;
};

} // namespace norv::tunnel
