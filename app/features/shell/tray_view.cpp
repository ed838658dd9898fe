/*
 * Builds the whole tray view from the inputs and texts alone, with no state of its own, so the
 * caller can compare two results to skip updates.
 */
#include "tray_view.h"

#include "features/servers/server_display.h"
#include "l10n/app_localizations.h"

namespace norv {
namespace {

TrayIcon iconFor(const TrayInputs& inputs)
{
    // A connected or connecting tunnel outweighs blocking and errors. Blocking is checked before
    // the error: disconnected with a block and an error gives blocked.
    switch (inputs.status) {
    case ConnectionStatus::connected: return TrayIcon::connected;
    case ConnectionStatus::connecting: return TrayIcon::connecting;
    case ConnectionStatus::disconnected: break;
    }
    // Blocking outweighs the error that caused it: the user's traffic is stopped.
    if (inputs.blocked)
        return TrayIcon::blocked;
    return inputs.error ? TrayIcon::error : TrayIcon::disconnected;
}

QString stateLineFor(TrayIcon icon, const TrayInputs& inputs, const AppLocalizations& texts)
{
    switch (icon) {
    case TrayIcon::connected: return texts.trayVpnOn();
    case TrayIcon::connecting: return texts.trayVpnConnecting();
    case TrayIcon::blocked: return texts.trayVpnBlocked();
    // This case is reached only with an error set, since iconFor picks error only then.
    case TrayIcon::error: return texts.trayVpnError(*inputs.error);
    case TrayIcon::disconnected: break;
    }
    return texts.trayVpnOff();
}

} // namespace

TrayView trayView(const TrayInputs& inputs, const AppLocalizations& texts)
{
    TrayView view;
    view.icon = iconFor(inputs);
    view.stateLine = stateLineFor(view.icon, inputs, texts);
    if (!inputs.selected)
        view.serverLine = texts.trayNoServer();
    else if (inputs.autoSelect)
        view.serverLine = texts.trayServerAuto(displayNameFor(*inputs.selected));
    else
        view.serverLine = texts.trayServer(displayNameFor(*inputs.selected));

    view.toggleConnects = inputs.status == ConnectionStatus::disconnected;
    view.toggleText = view.toggleConnects ? texts.trayConnect() : texts.trayDisconnect();
    // The toggle is disabled only when it would connect and no server is selected.
    view.toggleEnabled = !view.toggleConnects || inputs.selected.has_value();

    view.serversTitle = texts.trayServers();
    if (inputs.subscriptionId) {
        view.autoText = texts.homeAuto();
        view.autoChecked = inputs.autoSelect;
    }
    const QString selectedId = inputs.selected ? inputs.selected->id : QString();
    for (const Profile& server : inputs.servers) {
        // At most kTrayMaxServers entries are listed: with 120 servers, 50 are listed and the more
        // entry is added.
        if (view.servers.size() == kTrayMaxServers) {
            view.moreText = texts.trayMoreServers();
            break;
        }
        // While Auto is on, no server is ticked; the Auto entry carries the check.
        view.servers.append({server.id, displayNameFor(server), !inputs.autoSelect && server.id == selectedId});
    }
    view.showText = texts.trayShowWindow();
    view.quitText = texts.trayQuit();
    return view;
}

} // namespace norv
