#pragma once

#include <optional>

#include <QString>
#include <nlohmann/json.hpp>

namespace corelink {

// What a tunnel configuration points at: the extension that provides the
// tunnel and the configuration handed to it.
struct TunnelProtocol {
    QString providerBundleIdentifier;
    QString serverAddress;
    // A JSON object, or nothing when none was set.
    std::optional<nlohmann::ordered_json> providerConfiguration;

    nlohmann::ordered_json toJson() const;
    // Throws nlohmann::json::exception or std::invalid_argument on a wrong shape.
    static TunnelProtocol fromJson(const nlohmann::ordered_json& json);

    bool operator==(const TunnelProtocol&) const = default;
};

} // namespace corelink
