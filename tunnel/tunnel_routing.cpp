/*
 * Sets up and removes the kernel side of the tunnel over one rtnetlink socket per TunnelRouting
 * object. configureDevice picks address blocks that overlap nothing on the machine, puts .1 of
 * each on the device, returns .2 as the tunnel's DNS, and sets the MTU and brings the link up.
 * route then adds a default route in kRoutingTable and three kinds of rules per family, which
 * removeAll deletes again by priority. Failures are thrown as std::runtime_error carrying libnl's
 * error text.
 */
#include "tunnel_routing.h"

#include <stdexcept>

#include <arpa/inet.h>
#include <linux/fib_rules.h>
#include <linux/if_addr.h>
#include <linux/rtnetlink.h>
#include <net/if.h>
#include <netlink/netlink.h>
#include <netlink/route/addr.h>
#include <netlink/route/link.h>
#include <netlink/route/route.h>

#include <QFile>

#include "routing_constants.h"

namespace norv::tunnel {
namespace {

struct Range {
    const char* base;
    int prefix;
};

// Apart from the ranges homes, offices, containers and other VPNs use most.
constexpr Range kRanges4[] = {{"10.211.77.0", 30}, {"10.177.211.0", 30}, {"192.168.233.252", 30}};
constexpr Range kRanges6[] = {{"fd4e:6f72:7600::", 126}, {"fd4e:6f72:7601::", 126}, {"fd4e:6f72:7602::", 126}};

// Puts the libnl object with Free when it goes out of scope, so an early throw through fail()
// still releases what was allocated; a null pointer is left alone.
template <typename T, void (*Free)(T*)>
struct Owned {
    T* p = nullptr;
    ~Owned()
    {
        if (p)
            Free(p);
    }
};
using OwnedAddr = Owned<nl_addr, nl_addr_put>;
using OwnedMsg = Owned<nl_msg, nlmsg_free>;
void putLink(rtnl_link* link)
{
    rtnl_link_put(link);
}
void putAddr(rtnl_addr* addr)
{
    rtnl_addr_put(addr);
}
void putRoute(rtnl_route* route)
{
    rtnl_route_put(route);
}
void freeCache(nl_cache* cache)
{
    nl_cache_free(cache);
}

[[noreturn]] void fail(const QString& what, int error)
{
    throw std::runtime_error(
        QStringLiteral("%1: %2").arg(what, QString::fromLocal8Bit(nl_geterror(error))).toStdString());
}

nl_addr* parse(const QString& text, int family)
{
    nl_addr* address = nullptr;
    if (nl_addr_parse(text.toLatin1().constData(), family, &address) < 0)
        throw std::runtime_error(QStringLiteral("Bad address %1").arg(text).toStdString());
    return address;
}

// libnl holds IPv4 in network byte order while QHostAddress's integer constructor wants host
// order, hence ntohl; anything else, or a null pointer, becomes a null QHostAddress.
QHostAddress toHostAddress(nl_addr* address)
{
    if (!address)
        return {};
    if (nl_addr_get_family(address) == AF_INET && nl_addr_get_len(address) == 4)
        return QHostAddress(ntohl(*static_cast<const quint32*>(nl_addr_get_binary_addr(address))));
    if (nl_addr_get_family(address) == AF_INET6 && nl_addr_get_len(address) == 16)
        return QHostAddress(static_cast<const quint8*>(nl_addr_get_binary_addr(address)));
    return {};
}

struct Prefix {
    QHostAddress address;
    int length;
};

// A snapshot of every address on every interface with its prefix length; a read failure throws
// before configureDevice changes anything.
QList<Prefix> machineAddresses(nl_sock* socket)
{
    nl_cache* cache = nullptr;
    if (const int error = rtnl_addr_alloc_cache(socket, &cache); error < 0)
        fail(QStringLiteral("Cannot read the machine's addresses"), error);
    QList<Prefix> addresses;
    for (nl_object* object = nl_cache_get_first(cache); object; object = nl_cache_get_next(object)) {
        auto* address = reinterpret_cast<rtnl_addr*>(object);
        addresses << Prefix{toHostAddress(rtnl_addr_get_local(address)), rtnl_addr_get_prefixlen(address)};
    }
    freeCache(cache);
    return addresses;
}

// The first range that overlaps none of the machine's addresses.
template <std::size_t N>
QHostAddress freeRange(const Range (&ranges)[N], const QList<Prefix>& used)
{
    for (const Range& range : ranges) {
        const QHostAddress base(QString::fromLatin1(range.base));
        const bool taken = std::any_of(used.begin(), used.end(), [&](const Prefix& prefix) {
            return prefix.address.protocol() == base.protocol()
                   && (prefix.address.isInSubnet(base, range.prefix) || base.isInSubnet(prefix.address, prefix.length));
        });
        if (!taken)
            return base;
    }
    throw std::runtime_error("Every address range the tunnel can use is taken on this machine");
}

QHostAddress offset(const QHostAddress& base, int by)
{
    if (base.protocol() == QAbstractSocket::IPv4Protocol)
        return QHostAddress(base.toIPv4Address() + static_cast<quint32>(by));
    Q_IPV6ADDR bytes = base.toIPv6Address();
    bytes[15] = static_cast<quint8>(bytes[15] + by);
    return QHostAddress(bytes);
}

void addAddress(nl_sock* socket, int deviceIndex, const QHostAddress& local, int prefix)
{
    Owned<rtnl_addr, putAddr> address{rtnl_addr_alloc()};
    OwnedAddr text{parse(QStringLiteral("%1/%2").arg(local.toString()).arg(prefix),
                         local.protocol() == QAbstractSocket::IPv4Protocol ? AF_INET : AF_INET6)};
    rtnl_addr_set_ifindex(address.p, deviceIndex);
    rtnl_addr_set_local(address.p, text.p);
    // Usable at once, without waiting for duplicate detection.
    if (local.protocol() == QAbstractSocket::IPv6Protocol)
        rtnl_addr_set_flags(address.p, IFA_F_NODAD);
    // NLM_F_REPLACE lets the same address be set again without an exists error.
    if (const int error = rtnl_addr_add(socket, address.p, NLM_F_REPLACE); error < 0)
        fail(QStringLiteral("Cannot give the tunnel device the address %1").arg(local.toString()), error);
}

// A device route with no gateway in the tunnel's own table, reached only through rules that name
// kRoutingTable; NLM_F_REPLACE overwrites one left from before.
void addDefaultRoute(nl_sock* socket, int deviceIndex, int family)
{
    Owned<rtnl_route, putRoute> route{rtnl_route_alloc()};
    OwnedAddr destination{parse(QStringLiteral("default"), family)};
    rtnl_route_set_family(route.p, static_cast<uint8_t>(family));
    rtnl_route_set_table(route.p, kRoutingTable);
    rtnl_route_set_dst(route.p, destination.p);
    rtnl_route_set_scope(route.p, RT_SCOPE_LINK);
    rtnl_nexthop* hop = rtnl_route_nh_alloc();
    rtnl_route_nh_set_ifindex(hop, deviceIndex);
    rtnl_route_add_nexthop(route.p, hop);
    if (const int error = rtnl_route_add(socket, route.p, NLM_F_CREATE | NLM_F_REPLACE); error < 0)
        fail(QStringLiteral("Cannot route %1 through the tunnel").arg(family == AF_INET ? u"IPv4" : u"IPv6"), error);
}

// One policy rule as sendRule encodes it: an optional table to jump to, an optional single
// destination, whether to match packets not carrying kSocketMark, and an optional
// suppress_prefixlength.
struct Rule {
    int family = AF_INET;
    std::uint32_t priority = 0;
    std::optional<std::uint32_t> table;
    std::optional<QHostAddress> to;
    bool notMarked = false;
    std::optional<std::uint32_t> suppressPrefixLength;
};

// libnl has no setter for suppress_prefixlength: the rules are written as
// rtnetlink messages directly.
int sendRule(nl_sock* socket, int type, int flags, const Rule& rule)
{
    OwnedMsg message{nlmsg_alloc_simple(type, flags)};
    fib_rule_hdr header{};
    header.family = static_cast<__u8>(rule.family);
    // A delete leaves action and table unspecified, so the rule is picked out by family and
    // priority alone.
    header.action = type == RTM_NEWRULE ? FR_ACT_TO_TBL : FR_ACT_UNSPEC;
    header.table = RT_TABLE_UNSPEC;
    // FIB_RULE_INVERT with FRA_FWMARK and a full mask matches packets whose mark is anything but
    // kSocketMark, so traffic sent with that mark is not caught.
    if (rule.notMarked)
        header.flags |= FIB_RULE_INVERT;
    if (rule.to)
        header.dst_len = rule.family == AF_INET ? 32 : 128;
    if (nlmsg_append(message.p, &header, sizeof header, NLMSG_ALIGNTO) < 0)
        return -NLE_NOMEM;
    nla_put_u32(message.p, FRA_PRIORITY, rule.priority);
    if (rule.table)
        nla_put_u32(message.p, FRA_TABLE, *rule.table);
    if (rule.notMarked) {
        nla_put_u32(message.p, FRA_FWMARK, kSocketMark);
        nla_put_u32(message.p, FRA_FWMASK, 0xffffffffU);
    }
    // suppress_prefixlength 0 makes the kernel drop a main-table answer with prefix length 0, its
    // default route, so specific main routes still apply while everything else falls through to
    // later rules.
    if (rule.suppressPrefixLength)
        nla_put_u32(message.p, FRA_SUPPRESS_PREFIXLEN, *rule.suppressPrefixLength);
    if (rule.to) {
        if (rule.family == AF_INET) {
            const quint32 address = htonl(rule.to->toIPv4Address());
            nla_put(message.p, FRA_DST, sizeof address, &address);
        } else {
            const Q_IPV6ADDR address = rule.to->toIPv6Address();
            nla_put(message.p, FRA_DST, sizeof address, &address);
        }
    }
    const int sent = nl_send_auto(socket, message.p);
    if (sent < 0)
        return sent;
    return nl_wait_for_ack(socket);
}

void addRule(nl_sock* socket, const Rule& rule)
{
    // NLM_F_EXCL makes the add fail when an identical rule already exists instead of adding a
    // duplicate.
    if (const int error = sendRule(socket, RTM_NEWRULE, NLM_F_CREATE | NLM_F_EXCL, rule); error < 0)
        fail(QStringLiteral("Cannot add the tunnel's routing rule %1").arg(rule.priority), error);
}

// Each RTM_DELRULE removes one matching rule; the loop repeats until the kernel refuses, capped at
// 1000 tries.
void removeRules(nl_sock* socket, int family, std::uint32_t priority)
{
    // One rule a message; those of a priority go one after another.
    for (int i = 0; i < 1000 && sendRule(socket, RTM_DELRULE, 0, Rule{family, priority}) >= 0; ++i) {
    }
}

// Deletes the default route of kRoutingTable for the family until a delete fails, such as when
// none is left; the failure only ends the loop.
void removeTableRoutes(nl_sock* socket, int family)
{
    for (int i = 0; i < 100; ++i) {
        Owned<rtnl_route, putRoute> route{rtnl_route_alloc()};
        OwnedAddr destination{parse(QStringLiteral("default"), family)};
        rtnl_route_set_family(route.p, static_cast<uint8_t>(family));
        rtnl_route_set_table(route.p, kRoutingTable);
        rtnl_route_set_dst(route.p, destination.p);
        if (rtnl_route_delete(socket, route.p, 0) < 0)
            return;
    }
}

} // namespace

// True only when the all-interfaces switch reads exactly 0; a missing or unreadable file counts as
// no IPv6.
bool machineHasIpv6()
{
    QFile disabled(QStringLiteral("/proc/sys/net/ipv6/conf/all/disable_ipv6"));
    return disabled.open(QIODevice::ReadOnly) && disabled.readAll().trimmed() == "0";
}

TunnelRouting::TunnelRouting()
{
    m_socket = nl_socket_alloc();
    if (!m_socket)
        throw std::runtime_error("Out of memory for a netlink socket");
    if (const int error = nl_connect(m_socket, NETLINK_ROUTE); error < 0) {
        nl_socket_free(m_socket);
        m_socket = nullptr;
        fail(QStringLiteral("Cannot talk to the kernel's routing"), error);
    }
}

TunnelRouting::~TunnelRouting()
{
    if (m_socket)
        nl_socket_free(m_socket);
}

TunnelAddresses TunnelRouting::configureDevice(int deviceIndex, int mtu)
{
    const QList<Prefix> used = machineAddresses(m_socket);
    TunnelAddresses addresses;
    const QHostAddress base4 = freeRange(kRanges4, used);
    addresses.local4 = offset(base4, 1);
    addresses.dns4 = offset(base4, 2);
    // The device gets .1 with the block's prefix; .2 is only reported, for the caller to hand to
    // the resolver.
    addAddress(m_socket, deviceIndex, addresses.local4, 30);
    if (machineHasIpv6()) {
        const QHostAddress base6 = freeRange(kRanges6, used);
        addresses.local6 = offset(base6, 1);
        addresses.dns6 = offset(base6, 2);
        addAddress(m_socket, deviceIndex, addresses.local6, 126);
    }

    Owned<rtnl_link, putLink> link{rtnl_link_alloc()};
    Owned<rtnl_link, putLink> change{rtnl_link_alloc()};
    rtnl_link_set_ifindex(link.p, deviceIndex);
    rtnl_link_set_mtu(change.p, static_cast<unsigned>(mtu));
    rtnl_link_set_flags(change.p, IFF_UP);
    if (const int error = rtnl_link_change(m_socket, link.p, change.p, 0); error < 0)
        fail(QStringLiteral("Cannot bring the tunnel device up"), error);
    return addresses;
}

void TunnelRouting::route(int deviceIndex, const QList<QHostAddress>& resolvers)
{
    QList<int> families{AF_INET};
    if (machineHasIpv6())
        families << AF_INET6;
    // Per family: the default route, then rules sending that family's resolvers into the tunnel
    // table whatever their mark, the main-table rule with suppress_prefixlength 0, and the rule
    // for unmarked packets.
    for (int family : families) {
        addDefaultRoute(m_socket, deviceIndex, family);
        for (const QHostAddress& resolver : resolvers)
            if ((resolver.protocol() == QAbstractSocket::IPv4Protocol) == (family == AF_INET))
                addRule(m_socket, Rule{family, kResolverRulePriority, kRoutingTable, resolver});
        addRule(m_socket, Rule{family, kMainTableRulePriority, RT_TABLE_MAIN, std::nullopt, false, 0});
        addRule(m_socket, Rule{family, kTunnelRulePriority, kRoutingTable, std::nullopt, true});
    }
}

// Runs for both families even without IPv6 and stops each removal at the first refusal, so it also
// runs where nothing is left to remove.
void TunnelRouting::removeAll()
{
    for (int family : {AF_INET, AF_INET6}) {
        for (std::uint32_t priority : {kTunnelRulePriority, kMainTableRulePriority, kResolverRulePriority})
            removeRules(m_socket, family, priority);
        removeTableRoutes(m_socket, family);
    }
}

} // namespace norv::tunnel
