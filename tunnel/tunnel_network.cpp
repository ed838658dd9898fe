/*
 * Brings the tunnel device, its routing and its DNS up in one step and takes them down in reverse
 * order. bringUp first clears any earlier state, and on any exception undoes what it made before
 * rethrowing. tearDown does nothing unless the device is open, so it can be called more than once.
 */
#include "tunnel_network.h"

#include "log_categories.h"
#include "routing_constants.h"
#include "system_resolvers.h"

namespace norv::tunnel {

TunnelNetwork::~TunnelNetwork()
{
    tearDown();
}

void TunnelNetwork::removeLeftovers()
{
    try {
        TunnelRouting().removeAll();
    } catch (const std::exception& error) {
        qCWarning(lcNetwork) << "cannot remove earlier routing:" << error.what();
    }
}

void TunnelNetwork::bringUp(int mtu)
{
    // A second bringUp replaces the earlier device instead of leaving two.
    tearDown();
    try {
        // Read before our routes change where they go.
        const QList<QHostAddress> resolvers = machineResolvers();
        m_device.open(kDeviceNamePattern);
        TunnelRouting routing;
        const TunnelAddresses addresses = routing.configureDevice(m_device.index(), mtu);
        routing.route(m_device.index(), resolvers);
        // dns6 is null when no IPv6 address was given, and then only the IPv4 resolver is set.
        QList<QHostAddress> dns{addresses.dns4};
        if (!addresses.dns6.isNull())
            dns << addresses.dns6;
        m_resolved.set(m_device.index(), dns);
        qCInfo(lcNetwork).noquote() << "tunnel device" << m_device.name() << "up with" << addresses.local4.toString()
                                    << addresses.local6.toString();
    } catch (...) {
        tearDown();
        throw;
    }
}

void TunnelNetwork::tearDown()
{
    if (!m_device.isOpen())
        return;
    m_resolved.revert();
    removeLeftovers();
    // Closing the descriptor removes the device with its addresses.
    m_device.close();
}

} // namespace norv::tunnel
