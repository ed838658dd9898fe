/*
 * Drives systemd-resolved over the system D-Bus so that all name lookups go through the tunnel's
 * link. set sends SetLinkDNS, SetLinkDomains with the routing domain "." and SetLinkDefaultRoute
 * in that order, stopping at the first refusal. revert sends RevertLink for the remembered link
 * index, and the destructor calls it. The two structures and their streaming operators give
 * resolved's (iay) and (sb) types, registered once before the first call; servers reads the
 * manager's DNS property back into addresses.
 */
#include "resolved_link.h"
#include "log_categories.h"

#include <sys/socket.h>

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMetaType>
#include <QDBusReply>
#include <QtEndian>

// What resolved's SetLinkDNS and SetLinkDomains take: (iay) and (sb).
struct ResolvedServer {
    // AF_INET or AF_INET6, chosen in set() from the address's protocol.
    int family = 0;
    // The address in network byte order: 4 bytes for IPv4, 16 for IPv6.
    QByteArray bytes;
};
struct ResolvedDomain {
    QString name;
    // True marks the domain as routing-only rather than a search domain.
    bool routingOnly = false;
};
Q_DECLARE_METATYPE(ResolvedServer)
Q_DECLARE_METATYPE(ResolvedDomain)

QDBusArgument& operator<<(QDBusArgument& argument, const ResolvedServer& server)
{
    // Wrapping the members in a structure makes a list of these marshal as an array of structures.
    argument.beginStructure();
    argument << server.family << server.bytes;
    argument.endStructure();
    return argument;
}

const QDBusArgument& operator>>(const QDBusArgument& argument, ResolvedServer& server)
{
    argument.beginStructure();
    argument >> server.family >> server.bytes;
    argument.endStructure();
    return argument;
}

QDBusArgument& operator<<(QDBusArgument& argument, const ResolvedDomain& domain)
{
    argument.beginStructure();
    argument << domain.name << domain.routingOnly;
    argument.endStructure();
    return argument;
}

const QDBusArgument& operator>>(const QDBusArgument& argument, ResolvedDomain& domain)
{
    argument.beginStructure();
    argument >> domain.name >> domain.routingOnly;
    argument.endStructure();
    return argument;
}

namespace norv::tunnel {

namespace {

const QString kService = QStringLiteral("org.freedesktop.resolve1");
const QString kPath = QStringLiteral("/org/freedesktop/resolve1");
const QString kManager = QStringLiteral("org.freedesktop.resolve1.Manager");

QByteArray bytesOf(const QHostAddress& address)
{
    if (address.protocol() == QAbstractSocket::IPv4Protocol) {
        const quint32 value = qToBigEndian(address.toIPv4Address());
        return QByteArray(reinterpret_cast<const char*>(&value), 4);
    }
    const Q_IPV6ADDR value = address.toIPv6Address();
    return QByteArray(reinterpret_cast<const char*>(value.c), 16);
}

void registerTypes()
{
    // A function-local static is initialized once, so the four registrations run only on the first
    // call.
    static const bool registered = [] {
        qDBusRegisterMetaType<ResolvedServer>();
        qDBusRegisterMetaType<QList<ResolvedServer>>();
        qDBusRegisterMetaType<ResolvedDomain>();
        qDBusRegisterMetaType<QList<ResolvedDomain>>();
        return true;
    }();
    Q_UNUSED(registered);
}

bool succeeded(const QDBusMessage& reply, const char* what)
{
    // Any reply that is not an error counts as acceptance; an error is logged with resolved's
    // reason.
    if (reply.type() != QDBusMessage::ErrorMessage)
        return true;
    qCWarning(lcResolved).noquote() << what << "refused:" << reply.errorMessage();
    return false;
}

} // namespace

ResolvedLink::~ResolvedLink()
{
    revert();
}

bool ResolvedLink::isRunning()
{
    const QDBusConnection bus = QDBusConnection::systemBus();
    // Both a connected bus and a registered resolve1 name are needed; a failed name query gives
    // false.
    return bus.isConnected() && bus.interface()->isServiceRegistered(kService).value();
}

bool ResolvedLink::set(int deviceIndex, const QList<QHostAddress>& dnsServers)
{
    // Without resolved there is nothing to configure, so set reports success and leaves
    // m_deviceIndex as it was.
    if (!isRunning())
        return true;
    registerTypes();
    // Stored before the first call, so a partly applied set is still undone by revert().
    m_deviceIndex = deviceIndex;
    QDBusMessage call = QDBusMessage::createMethodCall(kService, kPath, kManager, QStringLiteral("SetLinkDNS"));
    QList<ResolvedServer> addresses;
    for (const QHostAddress& server : dnsServers)
        addresses << ResolvedServer{server.protocol() == QAbstractSocket::IPv4Protocol ? AF_INET : AF_INET6,
                                    bytesOf(server)};
    // The list goes inside a QVariant so the registered type marshals it as a(iay) after the int32
    // link index.
    call << deviceIndex << QVariant::fromValue(addresses);
    const QDBusConnection bus = QDBusConnection::systemBus();
    // A refusal stops here; the later calls are not sent.
    if (!succeeded(bus.call(call), "SetLinkDNS"))
        return false;

    QDBusMessage domains = QDBusMessage::createMethodCall(kService, kPath, kManager, QStringLiteral("SetLinkDomains"));
    // "~.": every name, as a routing domain only.
    domains << deviceIndex << QVariant::fromValue(QList<ResolvedDomain>{{QStringLiteral("."), true}});
    if (!succeeded(bus.call(domains), "SetLinkDomains"))
        return false;

    QDBusMessage route = QDBusMessage::createMethodCall(kService, kPath, kManager,
                                                        QStringLiteral("SetLinkDefaultRoute"));
    // True lets this link answer names that match no other link's domains.
    route << deviceIndex << true;
    return succeeded(bus.call(route), "SetLinkDefaultRoute");
}

void ResolvedLink::revert()
{
    // Zero means nothing is set; resetting to 0 afterwards makes a second call, such as the
    // destructor's after an explicit revert, do nothing.
    if (m_deviceIndex <= 0)
        return;
    QDBusMessage call = QDBusMessage::createMethodCall(kService, kPath, kManager, QStringLiteral("RevertLink"));
    call << m_deviceIndex;
    QDBusConnection::systemBus().call(call);
    m_deviceIndex = 0;
}

QList<QHostAddress> ResolvedLink::servers()
{
    if (!isRunning())
        return {};
    QDBusMessage get = QDBusMessage::createMethodCall(
        kService, kPath, QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"));
    get << kManager << QStringLiteral("DNS");
    const QDBusMessage reply = QDBusConnection::systemBus().call(get);
    if (reply.type() == QDBusMessage::ErrorMessage || reply.arguments().isEmpty())
        return {};
    // a(iiay): link, family, bytes.
    const QDBusArgument argument = reply.arguments().first().value<QDBusVariant>().variant().value<QDBusArgument>();
    QList<QHostAddress> servers;
    argument.beginArray();
    while (!argument.atEnd()) {
        // Entries of every link are collected; the link index is read only to reach the family and
        // bytes.
        int link = 0;
        int family = 0;
        QByteArray bytes;
        argument.beginStructure();
        argument >> link >> family >> bytes;
        argument.endStructure();
        // Entries whose family and byte count disagree are dropped; qFromBigEndian turns IPv4
        // bytes back into the host-order number QHostAddress takes.
        if (family == AF_INET && bytes.size() == 4)
            servers << QHostAddress(qFromBigEndian<quint32>(bytes.constData()));
        else if (family == AF_INET6 && bytes.size() == 16)
            servers << QHostAddress(reinterpret_cast<const quint8*>(bytes.constData()));
    }
    argument.endArray();
    return servers;
}

} // namespace norv::tunnel
