#pragma once

#include <optional>

#include <QString>

namespace norv::tunnel {

// Which program is the proxy core. A setting of the extension, taken from
// (first found) the --core option, $NORV_TUNNEL_CORE, the "core" key of
// $XDG_CONFIG_HOME/norv-vpn/norv-tunnel.conf, else "xray" from PATH.
struct CoreCommand {
    QString command = QStringLiteral("xray");

    static CoreCommand fromSettings(const QString& option);
    static QString settingsFile();

    // The absolute path of the program, or none when it is not installed.
    std::optional<QString> resolve() const;
    // Says what is missing and what to install.
    QString notInstalledMessage() const;
};

} // namespace norv::tunnel
