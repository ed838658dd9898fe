/*
 * Converts a TunnelProtocol to and from a JSON object with three members, the provider
 * configuration being null when unset.
 */
#include "tunnel_protocol.h"

#include <stdexcept>

#include "json_text.h"

namespace corelink {

using norv::tunnel::fromStd;
using norv::tunnel::toStd;

nlohmann::ordered_json TunnelProtocol::toJson() const
{
    return {
        {"providerBundleIdentifier", toStd(providerBundleIdentifier)},
        {"serverAddress", toStd(serverAddress)},
        {"providerConfiguration", providerConfiguration.value_or(nullptr)},
    };
}

TunnelProtocol TunnelProtocol::fromJson(const nlohmann::ordered_json& json)
{
    TunnelProtocol protocol;
    // A missing member or a non-string value throws from at() or get().
    protocol.providerBundleIdentifier = fromStd(json.at("providerBundleIdentifier").get<std::string>());
    protocol.serverAddress = fromStd(json.at("serverAddress").get<std::string>());
    // The member must be present: an object is kept as it is, null means none, and any other type
    // is rejected.
    const auto& configuration = json.at("providerConfiguration");
    if (configuration.is_object())
        protocol.providerConfiguration = configuration;
    else if (!configuration.is_null())
        throw std::invalid_argument("providerConfiguration is not an object");
    return protocol;
}

} // namespace corelink
