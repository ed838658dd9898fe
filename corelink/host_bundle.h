#pragma once

#include <optional>

#include <QString>

namespace corelink {

// What the host application says about itself, where a macOS bundle has its
// Info.plist: properties of the application object set by the host, each
// overridable from the environment.
struct HostBundle {
    // Property "bundleIdentifier".
    std::optional<QString> identifier;
    // $NORV_TUNNEL_IDENTIFIER (the variable norv-tunnel itself reads), else
    // property "XrayTunnelBundleId".
    std::optional<QString> xrayTunnelBundleId;
    // $NORV_DISPLAY_NAME, else property "CFBundleDisplayName".
    std::optional<QString> displayName;

    static HostBundle current();
    // Sets the properties for Norv VPN on the application object. The app and
    // its command-line tool both do, so that they drive the same tunnel.
    static void declareNorvVpn();

    // The extension's identifier: the one named, else the host's identifier
    // (or "app") followed by ".tunnel".
    QString tunnelBundleId() const;
    // The name of the VPN profile: the one named, else "Norv VPN".
    QString displayNameOrDefault() const;
};

} // namespace corelink
