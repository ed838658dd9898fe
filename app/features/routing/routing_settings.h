#pragma once

#include <optional>

#include <QString>
#include <QStringList>
#include <nlohmann/json.hpp>

namespace norv {

enum class RoutingMode { subscription, ruDirect };

// How applications are split between the tunnel and the direct path.
enum class AppSplitMode { all, bypass, only };

class AppLocalizations;

QString routingModeName(RoutingMode mode);
// The mode as the settings show it, in the catalogue's language.
QString routingModeLabel(RoutingMode mode, const AppLocalizations& s);
QString appSplitModeName(AppSplitMode mode);

// The user's routing choices. Persisted as the JSON of toJson under
// "routing_settings"; the state compares instances to skip needless saves.
struct RoutingSettings {
    RoutingMode mode = RoutingMode::subscription;
    bool bypassLan = true;
    bool blockAds = false;
    bool blockQuic = false;
    AppSplitMode appMode = AppSplitMode::all;
    QStringList apps;        // never holds an empty text
    QString mobileProfileId; // empty: none

    // The switches the routing screen changes; the split list and the mobile
    // profile are always carried over as they are.
    struct Changes {
        std::optional<RoutingMode> mode = {};
        std::optional<bool> bypassLan = {};
        std::optional<bool> blockAds = {};
        std::optional<bool> blockQuic = {};
    };

    // Throws std::invalid_argument when a strictly typed member has the wrong
    // JSON type or `json` is not an object.
    static RoutingSettings fromJson(const nlohmann::ordered_json& json);
    // The stored text: missing, undecodable or mistyped text gives the defaults.
    static RoutingSettings fromStoredText(const QString& text);
    static const RoutingSettings& defaults();

    nlohmann::ordered_json toJson() const;
    RoutingSettings copyWith(const Changes& changes) const;
    // A split list mode with nothing listed splits nothing.
    AppSplitMode effectiveAppMode() const;

    bool operator==(const RoutingSettings&) const = default;
};

size_t qHash(const RoutingSettings& settings, size_t seed = 0) noexcept;

} // namespace norv

template <>
struct std::hash<norv::RoutingSettings> {
    size_t operator()(const norv::RoutingSettings& settings) const noexcept { return norv::qHash(settings); }
};
