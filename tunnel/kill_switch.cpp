/*
 * block() installs one output chain whose policy drops, with accept rules for the allowed traffic,
 * by replacing the whole table; release() removes it and clears the flag.
 */
#include "kill_switch.h"

#include "routing_constants.h"

namespace norv::tunnel {

void KillSwitch::block(bool allowLocalNetwork)
{
    const QString localNetwork
        = allowLocalNetwork
              ? QStringLiteral("    ip daddr { 10.0.0.0/8, 172.16.0.0/12, 192.168.0.0/16, 169.254.0.0/16 } accept\n"
                               "    ip6 daddr { fe80::/10, fc00::/7 } accept\n")
              : QString();
    m_table.replace(QStringLiteral("  chain output {\n"
                                   "    type filter hook output priority filter; policy drop;\n"
                                   "    oif \"lo\" accept\n"
                                   "    oifname \"norv*\" accept\n"
                                   "    meta mark 0x%1 accept\n"
                                   "    udp sport 68 udp dport 67 accept\n"
                                   "    udp sport 546 udp dport 547 accept\n"
                                   "    icmpv6 type { nd-router-solicit, nd-router-advert, nd-neighbor-solicit, "
                                   "nd-neighbor-advert, nd-redirect } accept\n"
                                   "%2"
                                   "  }")
                        .arg(kSocketMark, 0, 16)
                        .arg(localNetwork));
    m_blocking = true;
}

void KillSwitch::release()
{
    // Removes the table even when another run installed it; a failure to remove is not reported.
    m_table.remove();
    m_blocking = false;
}

} // namespace norv::tunnel
