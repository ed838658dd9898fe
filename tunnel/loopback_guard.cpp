/*
 * loopbackPorts reads a configuration for the ports the core serves on loopback; guard() turns
 * them into a table that rejects loopback TCP and UDP to those ports from sockets whose user id
 * differs from `owner`.
 */
#include "loopback_guard.h"

#include <QStringList>

#include "json_text.h"
#include "metrics_probe.h"

namespace norv::tunnel {

QList<quint16> LoopbackGuard::loopbackPorts(const nlohmann::ordered_json& configuration)
{
    QList<quint16> ports;
    // The metrics port is taken whatever host it listens on.
    if (const auto url = metricsUrl(configuration); url && url->port() > 0)
        ports << static_cast<quint16>(url->port());
    const auto inbounds = configuration.find("inbounds");
    if (inbounds == configuration.end() || !inbounds->is_array())
        return ports;
    for (const auto& inbound : *inbounds) {
        const auto port = inbound.is_object() ? inbound.find("port") : inbound.end();
        if (!inbound.is_object() || port == inbound.end() || !port->is_number_integer())
            continue;
        const int number = port->get<int>();
        const QString listen = textMember(inbound, "listen").value_or(QString());
        // Only these three literal spellings count; a wildcard or missing listen address is not
        // guarded.
        const bool loopback = listen == QLatin1String("127.0.0.1") || listen == QLatin1String("::1")
                              || listen == QLatin1String("localhost");
        // The range is checked before the cast, which would otherwise wrap 70000 to 4464; a
        // repeated port is kept once.
        if (loopback && number > 0 && number < 65536 && !ports.contains(static_cast<quint16>(number)))
            ports << static_cast<quint16>(number);
    }
    return ports;
}

void LoopbackGuard::guard(const QList<quint16>& ports, uint owner)
{
    // An empty list removes the table instead of writing an empty port set.
    if (ports.isEmpty()) {
        release();
        return;
    }
    QStringList numbers;
    for (quint16 port : ports)
        numbers << QString::number(port);
    const QString set = numbers.join(QStringLiteral(", "));
    m_table.replace(QStringLiteral("  chain output {\n"
                                   "    type filter hook output priority filter; policy accept;\n"
                                   "    oif \"lo\" tcp dport { %1 } meta skuid != %2 reject with tcp reset\n"
                                   "    oif \"lo\" udp dport { %1 } meta skuid != %2 reject\n"
                                   "  }")
                        .arg(set)
                        .arg(owner));
    m_active = true;
}

void LoopbackGuard::release()
{
    // Only a table this guard installed is removed.
    if (m_active)
        m_table.remove();
    m_active = false;
}

} // namespace norv::tunnel
