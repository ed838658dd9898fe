/*
 * Tests trayView, a pure function that turns TrayInputs and a localization table into a TrayView:
 * icon, state line, toggle text and enablement, server line, and a server menu with Auto. No
 * window or app state is involved. Every server() profile belongs to subscription "sub", and en()
 * supplies the English strings.
 */
#include <gtest/gtest.h>

#include "features/shell/tray_view.h"
#include "l10n/app_localizations.h"

using namespace Qt::StringLiterals;
using norv::ConnectionStatus;
using norv::Profile;
using norv::TrayIcon;
using norv::TrayInputs;
using norv::trayView;

namespace {

const norv::AppLocalizations& en()
{
    return norv::lookupAppLocalizations(u"en"_s);
}

// Port 443 and the host derived from the id are fixed. Only the id and name matter to the view.
Profile server(const QString& id, const QString& name)
{
    Profile profile;
    profile.id = id;
    profile.name = name;
    profile.host = id + u".example"_s;
    profile.port = 443;
    profile.subscriptionId = u"sub"_s;
    return profile;
}

} // namespace

// The icon and state line follow the status, an error turns an off VPN into the error icon, and
// blocking outranks the error. The toggle reads "Connect" only when disconnected.
TEST(TrayView, IconAndWordsFollowTheState)
{
    struct Case {
        const char* name;
        ConnectionStatus status;
        bool blocked;
        std::optional<QString> error;
        TrayIcon icon;
        QString stateLine;
        QString toggle;
    };
    const QList<Case> cases{
        {"off", ConnectionStatus::disconnected, false, {}, TrayIcon::disconnected, u"VPN is off"_s, u"Connect"_s},
        {"connecting",
         ConnectionStatus::connecting,
         false,
         {},
         TrayIcon::connecting,
         u"VPN is connecting…"_s,
         u"Disconnect"_s},
        {"on", ConnectionStatus::connected, false, {}, TrayIcon::connected, u"VPN is on"_s, u"Disconnect"_s},
        {"dropped", ConnectionStatus::disconnected, false, u"core exited"_s, TrayIcon::error,
         u"VPN stopped: core exited"_s, u"Connect"_s},
        // The block is what the user lives with; the error behind it comes second.
        {"dropped and blocked", ConnectionStatus::disconnected, true, u"core exited"_s, TrayIcon::blocked,
         u"VPN is off – internet blocked"_s, u"Connect"_s},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The selected name carries a flag emoji. The server line is expected to show the name
        // without it.
        TrayInputs inputs{
            .status = c.status, .blocked = c.blocked, .error = c.error, .selected = server(u"a"_s, u"🇩🇪 Berlin"_s)};
        const norv::TrayView view = trayView(inputs, en());
        EXPECT_EQ(view.icon, c.icon);
        EXPECT_EQ(view.stateLine, c.stateLine);
        EXPECT_EQ(view.toggleText, c.toggle);
        // A server is selected in every case, so the toggle is always enabled.
        EXPECT_TRUE(view.toggleEnabled);
        EXPECT_EQ(view.serverLine, u"Server: Berlin"_s) << "named as on screen, without the flag";
    }
}

// With a subscription, the menu lists its servers and checks only the selected one. With
// autoSelect, Auto is checked, the server line names the running server after "Auto –", and no
// server is checked.
TEST(TrayView, ServersOfTheSubscriptionWithAutoToPickFrom)
{
    TrayInputs inputs{.selected = server(u"b"_s, u"B"_s),
                      .subscriptionId = u"sub"_s,
                      .servers = {server(u"a"_s, u"A"_s), server(u"b"_s, u"B"_s)}};
    norv::TrayView pinned = trayView(inputs, en());
    EXPECT_EQ(pinned.autoText, u"Auto"_s);
    EXPECT_FALSE(pinned.autoChecked);
    EXPECT_EQ(pinned.servers, (QList<norv::TrayServerItem>{{u"a"_s, u"A"_s, false}, {u"b"_s, u"B"_s, true}}));

    inputs.autoSelect = true;
    const norv::TrayView automatic = trayView(inputs, en());
    EXPECT_TRUE(automatic.autoChecked);
    EXPECT_EQ(automatic.serverLine, u"Server: Auto – B"_s);
    EXPECT_FALSE(automatic.servers[1].checked) << "Auto is the choice, not the server it runs on";

    // Single keys: no subscription to pick Auto in; nothing chosen, nothing to connect.
    const norv::TrayView keys = trayView({.servers = {server(u"k"_s, u"Key"_s)}}, en());
    EXPECT_TRUE(keys.autoText.isEmpty());
    EXPECT_EQ(keys.serverLine, u"No server chosen"_s);
    EXPECT_FALSE(keys.toggleEnabled);
}

// One server over kTrayMaxServers trims the list to the limit and adds moreText. Exactly
// kTrayMaxServers leaves moreText empty.
TEST(TrayView, ALongListIsCutShortWithAPointerToTheWindow)
{
    TrayInputs inputs{.subscriptionId = u"sub"_s};
    for (int i = 0; i < norv::kTrayMaxServers + 1; ++i)
        inputs.servers.append(server(QString::number(i), u"S"_s + QString::number(i)));
    EXPECT_EQ(trayView(inputs, en()).servers.size(), norv::kTrayMaxServers);
    EXPECT_EQ(trayView(inputs, en()).moreText, u"More servers in the window"_s);
    inputs.servers.removeLast();
    EXPECT_TRUE(trayView(inputs, en()).moreText.isEmpty());
}

// With the Russian table, every visible string changes. The EXPECT_NE relies on TrayView comparing
// by value.
TEST(TrayView, TheMenuSpeaksTheLanguageInForce)
{
    const TrayInputs inputs{
        .status = ConnectionStatus::connected, .selected = server(u"a"_s, u"A"_s), .subscriptionId = u"sub"_s};
    const norv::TrayView view = trayView(inputs, norv::lookupAppLocalizations(u"ru"_s));
    EXPECT_EQ(view.stateLine, u"VPN включён"_s);
    EXPECT_EQ(view.serverLine, u"Сервер: A"_s);
    EXPECT_EQ(view.toggleText, u"Отключить"_s);
    EXPECT_EQ(view.autoText, u"Авто"_s);
    EXPECT_EQ(view.showText, u"Показать окно"_s);
    EXPECT_EQ(view.quitText, u"Выйти"_s);
    EXPECT_NE(view, trayView(inputs, en())) << "a language switch rebuilds the menu";
}
