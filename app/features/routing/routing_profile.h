#pragma once

#include <optional>
#include <utility>

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <nlohmann/json.hpp>

namespace norv {

// One DNS server of a routing profile.
struct RoutingDns {
    QString ip;                    // never empty
    std::optional<QString> domain; // the DoH address, only for the DoH type

    bool isDoh() const { return domain && !domain->isEmpty(); }

    // The entry a profile's three DNS texts describe, or none without an address.
    static std::optional<RoutingDns> fromProfile(const QString& domain, const QString& ip, const QString& type);

    nlohmann::ordered_json toJson() const;
    bool operator==(const RoutingDns&) const = default;
};

// A routing profile delivered with a subscription: which sites and addresses
// go direct, through the proxy or nowhere, and which resolvers serve them.
// The matcher lists are passed to the core as they are.
struct RoutingProfile {
    QString name = QStringLiteral("Routing");
    std::optional<QDateTime> lastUpdated;
    bool globalProxy = true;
    QStringList directSites;
    QStringList directIp;
    QStringList proxySites;
    QStringList proxyIp;
    QStringList blockSites;
    QStringList blockIp;
    QStringList routeOrder = defaultRouteOrder();
    QString domainStrategy = QStringLiteral("AsIs");
    std::optional<RoutingDns> remoteDns;
    std::optional<RoutingDns> domesticDns;
    QList<std::pair<QString, QString>> hosts; // name -> address, in the order received

    static QStringList defaultRouteOrder();

    // The profile in a subscription's routing header: plain JSON, Base64 of
    // it (optionally marked "base64:", URL-safe, unpadded) or a routing deep
    // link carrying either. Undecodable values and non-objects give none; an
    // invalid percent escape in the deep-link form throws std::invalid_argument.
    static std::optional<RoutingProfile> parseHeader(const std::optional<QString>& value);
    // Reads any member types by their text form; never fails on an object.
    static RoutingProfile fromJson(const nlohmann::ordered_json& json);

    // Whether the core must resolve domains to match address rules.
    bool resolvesForIpRules() const;

    nlohmann::ordered_json toJson() const;
    bool operator==(const RoutingProfile&) const = default;
};

// The built-in profile of the "Russian sites direct" mode.
const RoutingProfile& ruDirectProfile();

} // namespace norv
