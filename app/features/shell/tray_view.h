#pragma once

#include <optional>

#include <QList>
#include <QString>

#include "features/profiles/profile.h"
#include "state/connection_status.h"

namespace norv {

class AppLocalizations;

// The tray icon's picture.
enum class TrayIcon { disconnected, connecting, connected, blocked, error };

// What the tray shows, taken from the application state.
struct TrayInputs {
    ConnectionStatus status = ConnectionStatus::disconnected;
    // The tunnel is down and the kill switch still blocks.
    bool blocked = false;
    // Why the tunnel last stopped or failed to start; none once it runs again.
    std::optional<QString> error = {};
    std::optional<Profile> selected = {};
    bool autoSelect = false;
    // The active subscription, or none when the selection is a single key.
    std::optional<QString> subscriptionId = {};
    // The servers to pick from: the active subscription's, else the single keys.
    QList<Profile> servers = {};
};

struct TrayServerItem {
    QString id;
    QString text;
    bool checked = false;
    bool operator==(const TrayServerItem&) const = default;
};

// The icon, tooltip and menu, in the language in force.
struct TrayView {
    TrayIcon icon = TrayIcon::disconnected;
    QString stateLine;
    QString serverLine;
    QString toggleText;
    // Connect when true, disconnect when false.
    bool toggleConnects = true;
    bool toggleEnabled = false;
    QString serversTitle;
    // Empty when there is no subscription to pick "Auto" in.
    QString autoText;
    bool autoChecked = false;
    QList<TrayServerItem> servers;
    // Set when the list was cut short; the rest is in the window.
    QString moreText;
    QString showText;
    QString quitText;
    bool operator==(const TrayView&) const = default;
};

// A menu of thousands of servers is of no use and slow to build.
inline constexpr qsizetype kTrayMaxServers = 50;

TrayView trayView(const TrayInputs& inputs, const AppLocalizations& texts);

} // namespace norv
