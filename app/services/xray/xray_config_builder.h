#pragma once

#include <optional>

#include <QList>
#include <QString>
#include <QStringList>

#include <nlohmann/json.hpp>

#include "features/profiles/profile.h"
#include "features/routing/routing_profile.h"
#include "features/routing/routing_settings.h"
#include "tunnel_contract.h"

namespace norv {

// The tunnel inbound the extension carries the machine's traffic into.
struct XrayTun {
    static constexpr const char* kName = "utun";
    static constexpr int kMtu = 1500;

    static nlohmann::ordered_json inbound();
};

// Builds the core's whole configuration for one session. Server outbounds
// are tagged with the profile id; the other tags are the tunnel contract's.
class XrayConfigBuilder {
public:
    using Json = nlohmann::ordered_json;

    XrayConfigBuilder(QList<Profile> servers, std::optional<QString> selectedId,
                      std::optional<RoutingProfile> routingProfile, RoutingSettings routing);

    QList<Profile> servers;
    std::optional<QString> selectedId; // none: the core picks the server
    std::optional<RoutingProfile> routingProfile;
    RoutingSettings routing;
    QString loglevel = QStringLiteral("warning");
    int metricsPort = tunnelcontract::kMetricsPort;
    // Filled by build: ids of the servers that got an outbound, in order.
    QStringList builtTags;

    // The document. Servers whose link builds nothing, or whose outbound
    // the core would refuse, are logged and left out; throws
    // norv::Exception when none is left.
    Json build();

private:
    const RoutingProfile* effectiveProfile() const;
    Json rules(const RoutingProfile* profile, const Json& proxyTarget) const;
    Json dns(const RoutingProfile* profile) const;
};

} // namespace norv
