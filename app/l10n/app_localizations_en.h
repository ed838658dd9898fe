/*
 * Supplies the English catalogue. AppLocalizationsEn overrides each pure virtual text of
 * AppLocalizations with a fixed English string, and the methods that take arguments fill them into
 * %1, %2, ... of their template. Counted texts go through the private plural helper, which picks
 * the singular or plural template by pluralCategoryEn and puts n into %1; the caller's other
 * values are then added by further arg calls. The tunnel-failure texts use withValues instead, so
 * a short value list leaves blanks rather than raw placeholders. The class holds no state: every
 * method builds a new string from literals and its arguments.
 */
#pragma once

#include "l10n/app_localizations.h"

namespace norv {

// English texts, in the sections of AppLocalizations.
class AppLocalizationsEn final : public AppLocalizations {
public:
    // The bare code that lookupAppLocalizations matches to return this catalogue, not a full
    // locale name such as “en-US”.
    QString localeName() const override { return QStringLiteral("en"); }

    // Language picker
    QString languageSystem() const override { return QStringLiteral("System default"); }
    // Written in Russian rather than translated into English, so this catalogue names the language
    // in its own script.
    QString languageRussian() const override { return QStringLiteral("Русский"); }
    QString languageEnglish() const override { return QStringLiteral("English"); }

    // Time left before a subscription ends
    QString fmtInDays(qint64 n) const override { return plural(n, u"in %1 day", u"in %1 days"); }
    QString fmtInHours(qint64 n) const override { return plural(n, u"in %1 hour", u"in %1 hours"); }
    // Same rule for minutes; a negative n such as -1 also takes the plural form, “in -1 minutes”.
    QString fmtInMinutes(qint64 n) const override { return plural(n, u"in %1 minute", u"in %1 minutes"); }

    // Display formats
    QString fmtExpired() const override { return QStringLiteral("Expired"); }
    // The date arrives already formatted and is inserted unchanged; nothing here formats dates.
    QString fmtUntil(const QString& date) const override { return QStringLiteral("Until %1").arg(date); }
    // The time is the caller's formatted text, so “10:15” gives “today, 10:15”.
    QString fmtToday(const QString& time) const override { return QStringLiteral("today, %1").arg(time); }
    QString fmtYesterday(const QString& time) const override { return QStringLiteral("yesterday, %1").arg(time); }
    QString fmtTrafficOf(const QString& used, const QString& total, const QString& unit) const override
    {
        // The multi-argument arg fills %1, %2 and %3 from used, total and unit in one pass: (“5”,
        // “50”, “GB”) gives “5 of 50 GB”.
        return QStringLiteral("%1 of %2 %3").arg(used, total, unit);
    }

    // Subscriptions
    QString subscriptionServers(qint64 n) const override
    {
        // n=1 gives “Subscription · 1 server”, and n=12 gives “Subscription · 12 servers”.
        return plural(n, u"Subscription · %1 server", u"Subscription · %1 servers");
    }
    QString importSubscriptionAdded(qint64 n, const QString& title) const override
    {
        // Two steps: plural puts n into %1, which leaves %2 as the lowest placeholder, so the
        // following arg puts the title there. n=3 and “Work” give “Subscription “Work”: 3
        // servers”.
        return plural(n, u"Subscription “%2”: %1 server", u"Subscription “%2”: %1 servers").arg(title);
    }
    QString importSubscriptionUpdated(qint64 n) const override
    {
        return plural(n, u"Subscription updated: %1 server", u"Subscription updated: %1 servers");
    }
    QString importSubscriptionLoadError(const QString& error) const override
    {
        // The error text is inserted verbatim after the colon.
        return QStringLiteral("Failed to load subscription: %1").arg(error);
    }
    QString responseHeadersTooLarge() const override
    {
        return QStringLiteral("The server's response headers are too large or malformed");
    }

    // A downloaded subscription that built no servers
    QString importNoSupportedServers() const override
    {
        return QStringLiteral("The subscription has no supported servers.");
    }
    // importFormatEmpty and importFormatUnknown are lower-case fragments with no final stop. They
    // read as the %1 of importUnreadableFormat: “…returned the subscription as unknown format –
    // …”.
    QString importFormatEmpty() const override { return QStringLiteral("empty"); }
    QString importFormatUnknown() const override { return QStringLiteral("unknown format"); }
    QString importUnreadableFormat(const QString& format) const override
    {
        // The adjacent literals join into one string at compile time, so arg sees a single
        // template with one %1.
        return QStringLiteral("The server returned the subscription as %1 – the app can't read this format. "
                              "See Settings → Logs for details.")
            .arg(format);
    }

    // Routing modes
    QString routingModeSubscription() const override { return QStringLiteral("From subscription"); }
    QString routingModeRuDirect() const override { return QStringLiteral("Russian sites direct"); }

    // Names of profiles and subscriptions that arrive without one
    QString profileUntitled() const override { return QStringLiteral("Untitled"); }
    QString profileNew() const override { return QStringLiteral("New profile"); }
    QString subscriptionUntitled() const override { return QStringLiteral("Subscription"); }

    // Shared controls
    QString pingNoResponse() const override { return QStringLiteral("no response"); }
    // arg(qint64) writes the number in decimal without group separators, so 120 gives “120 ms”.
    QString pingMs(qint64 ms) const override { return QStringLiteral("%1 ms").arg(ms); }
    QString selectedLabel() const override { return QStringLiteral("Selected"); }
    QString closeLabel() const override { return QStringLiteral("Close"); }
    QString noticeCopy() const override { return QStringLiteral("Copy"); }
    QString accountLabel() const override { return QStringLiteral("Account"); }

    // VPN engine
    QString vpnPermissionDenied() const override { return QStringLiteral("VPN permission denied"); }

    // Account service failures; {status} is the HTTP status code
    QString accountKeysFailed(qint64 status) const override
    {
        // The status is inserted as a plain number: 503 gives “Couldn't load keys (503)”. The
        // other three account texts have the same shape.
        return QStringLiteral("Couldn't load keys (%1)").arg(status);
    }
    QString accountLocationsFailed(qint64 status) const override
    {
        return QStringLiteral("Couldn't load locations (%1)").arg(status);
    }
    QString accountChangeLocationFailed(qint64 status) const override
    {
        return QStringLiteral("Couldn't change the country (%1)").arg(status);
    }
    QString accountWebTicketFailed(qint64 status) const override
    {
        return QStringLiteral("Couldn't get the account link (%1)").arg(status);
    }

    // Update download and installation failures
    QString updateFileCorrupted() const override
    {
        // This text starts in lower case and has no final stop, so it reads as the %1 of a
        // sentence such as updateFailed's “Failed: %1”.
        return QStringLiteral("the file was corrupted while downloading – please try again");
    }
    QString updateNoConnection() const override
    {
        // The quoted “Update” is the label updateButton returns, so the two should stay the same.
        return QStringLiteral("can't reach the update server – check your internet connection and tap “Update” again");
    }
    // 404 gives “download: HTTP 404”.
    QString updateDownloadHttp(qint64 status) const override { return QStringLiteral("download: HTTP %1").arg(status); }
    QString updateBadFileName() const override { return QStringLiteral("the update's file name can't be used"); }
    QString updateInstallerNotStarted() const override { return QStringLiteral("couldn't start the installer"); }

    // Application state: imports and the automatic fallback
    QString importKeyUnsupported() const override { return QStringLiteral("Unsupported key format."); }
    QString importKeyUnrecognized() const override { return QStringLiteral("Couldn't recognize the key."); }
    QString importKeyAdded(const QString& name) const override { return QStringLiteral("Added: %1").arg(name); }
    // Plain arg with no plural choice: the count follows the colon, so “Servers added: 1” and
    // “Servers added: 5” both read correctly.
    QString importKeyServersAdded(qint64 n) const override { return QStringLiteral("Servers added: %1").arg(n); }
    QString serverSwitchedNotice(const QString& from, const QString& to) const override
    {
        // from and to fill %1 and %2 in one pass, so a server name that itself contains “%2” is
        // shown literally instead of being replaced.
        return QStringLiteral("“%1” isn’t responding – switched to “%2”").arg(from, to);
    }

    // Home screen
    QString homeNotConnected() const override { return QStringLiteral("Not connected"); }
    QString homeBlocked() const override { return QStringLiteral("Internet blocked – VPN is off"); }
    QString homeBlockedReconnect() const override { return QStringLiteral("Reconnect"); }
    // This names the same setting that routingKillSwitch labels “Block internet without VPN”.
    QString homeBlockedTurnOff() const override { return QStringLiteral("Turn off blocking"); }
    QString homeTapToConnect() const override { return QStringLiteral("Tap the ghost to connect"); }
    QString homeConnecting() const override { return QStringLiteral("Connecting…"); }
    QString homeEstablishing() const override { return QStringLiteral("Establishing a secure connection"); }
    QString homeProtected() const override { return QStringLiteral("Protected"); }
    QString homeAddServerTitle() const override { return QStringLiteral("Add a server"); }
    QString homeAddServerHint() const override
    {
        return QStringLiteral("Scan a QR code or paste a key from your account – then it's one tap.");
    }
    QString homeDownload() const override { return QStringLiteral("Download"); }
    QString homeUpload() const override { return QStringLiteral("Upload"); }
    QString homeMbps() const override { return QStringLiteral("Mbps"); }
    QString homePowerConnect() const override { return QStringLiteral("Connect VPN"); }
    QString homePowerConnecting() const override { return QStringLiteral("Connecting"); }
    QString homePowerDisconnect() const override { return QStringLiteral("Disconnect VPN"); }
    QString homeChooseServer() const override { return QStringLiteral("Choose a server"); }
    QString homeOpenList() const override { return QStringLiteral("Tap to open the list"); }
    QString homeBestOf(qint64 n, const QString& title) const override
    {
        // The multi-argument arg takes only strings, hence QString::number. 5 and “Work” give
        // “Best of 5 · Work”; no plural choice is made.
        return QStringLiteral("Best of %1 · %2").arg(QString::number(n), title);
    }
    QString homeSubscriptionEnds(const QString& time) const override
    {
        // time is already formatted; with fmtInDays's “in 3 days” it reads “Subscription ends in 3
        // days”.
        return QStringLiteral("Subscription ends %1").arg(time);
    }
    QString homeSubscriptionEnded() const override { return QStringLiteral("Subscription has ended"); }
    QString homeRenew() const override { return QStringLiteral("Renew"); }
    QString homeConnectionError(const QString& error) const override
    {
        // This and the next three error texts insert their argument verbatim after the colon.
        return QStringLiteral("Connection error: %1").arg(error);
    }
    QString homeDisconnectError(const QString& error) const override
    {
        return QStringLiteral("Disconnect error: %1").arg(error);
    }
    QString homeTunnelStopped(const QString& message) const override
    {
        return QStringLiteral("Tunnel stopped: %1").arg(message);
    }
    QString switchRefused(const QString& error) const override
    {
        return QStringLiteral("Couldn’t switch servers: %1").arg(error);
    }
    // withValues fills %1 and %2 from v[0] and v[1]. If the list is short, the missing value
    // becomes empty text rather than a raw placeholder.
    QString tunnelCoreMissing(const QStringList& v) const override
    {
        return withValues(QStringLiteral("No proxy core was found at %1. Install Xray-core (the “xray” program) from "
                                         "its release archive, or name it as “core” in %2."),
                          v);
    }
    QString tunnelCoreUntrusted(const QStringList& v) const override
    {
        // Two values: the core's path for %1 and the reason it was rejected for %2.
        return withValues(QStringLiteral("The proxy core %1 is not used: %2. It and every folder above it must belong "
                                         "to root and be writable by nobody else."),
                          v);
    }
    QString tunnelCoreTooOld(const QStringList& v) const override
    {
        // Three values in order: the core's path, the version it reported, and the lowest version
        // accepted.
        return withValues(QStringLiteral("The proxy core %1 is version %2; Norv VPN needs Xray-core %3 or later. "
                                         "Install a newer release of Xray-core."),
                          v);
    }
    QString tunnelGeoFilesMissing(const QStringList& v) const override
    {
        // Only %1 is used, taken from v[0]; any further values in v are ignored.
        return withValues(QStringLiteral("The proxy core’s data files geoip.dat and geosite.dat are missing. Put them "
                                         "next to %1 or in /usr/local/share/xray."),
                          v);
    }
    QString tunnelTunUnusable(const QStringList& v) const override
    {
        // v[0] names the device and v[1] says why opening it failed.
        return withValues(QStringLiteral("The TUN device %1 cannot be opened: %2"), v);
    }
    QString tunnelPortInUse(const QStringList& v) const override
    {
        // The port arrives as text, since every value in v is a string: v[0] is the port and v[1]
        // the other program.
        return withValues(
            QStringLiteral("Port %1 is taken by another program (%2). Close that program and connect again."), v);
    }
    QString tunnelCoreCannotStart(const QStringList& v) const override
    {
        return withValues(QStringLiteral("The proxy core %1 cannot be started: %2"), v);
    }
    QString tunnelCoreCrashed(const QStringList& v) const override
    {
        // The template has no placeholder, so withValues returns it unchanged and ignores v. It
        // still takes v because the base class declares each tunnel failure with the same
        // parameter.
        return withValues(QStringLiteral("The proxy core crashed"), v);
    }
    QString tunnelCoreExited(const QStringList& v) const override
    {
        // v[0] is the exit code, already turned into text.
        return withValues(QStringLiteral("The proxy core stopped with exit code %1"), v);
    }
    QString tunnelCoreStopped(const QStringList& v) const override
    {
        return withValues(QStringLiteral("The proxy core stopped"), v);
    }
    QString tunnelCoreFailed(const QStringList& v) const override
    {
        // %1 carries the core's own line as given; tunnelCoreRefused does the same.
        return withValues(QStringLiteral("The proxy core reported: %1"), v);
    }
    QString tunnelCoreRefused(const QStringList& v) const override
    {
        return withValues(QStringLiteral("The proxy core refused the configuration: %1"), v);
    }
    QString tunnelCoreNotAnswering(const QStringList& v) const override
    {
        // v[0] is the listener the metrics were expected on.
        return withValues(QStringLiteral("The proxy core does not answer on its metrics listener %1"), v);
    }
    QString tunnelNeedsApproval(const QStringList& v) const override
    {
        // v[0] lands inside the quoted command, after the capability flags.
        return withValues(
            QStringLiteral(
                "Allow the Norv VPN system extension: run “sudo setcap cap_net_admin+ep %1”, then connect again."),
            v);
    }
    QString tunnelExtensionMissing(const QStringList& v) const override
    {
        // v[0] is the place that was searched.
        return withValues(QStringLiteral("The tunnel extension norv-tunnel is not installed (looked in %1)"), v);
    }
    QString tunnelExtensionCannotRun(const QStringList& v) const override
    {
        // The path goes in %1 and the reason in %2.
        return withValues(QStringLiteral("The tunnel extension %1 cannot be run: %2"), v);
    }
    QString tunnelExtensionNotAnswering(const QStringList& v) const override
    {
        return withValues(QStringLiteral("The tunnel extension %1 does not answer"), v);
    }
    QString tunnelExtensionFails(const QStringList& v) const override
    {
        // v[0] is the extension and v[1] the text it failed with, shown inside quotes.
        return withValues(QStringLiteral("The tunnel extension %1 fails (“%2”)"), v);
    }
    QString tunnelExtensionWrongIdentity(const QStringList& v) const override
    {
        // Three values: the extension, the identity it answered with, and the one expected.
        return withValues(QStringLiteral("The tunnel extension %1 answers “%2” instead of “%3”"), v);
    }
    QString tunnelExtensionCannotStart(const QStringList& v) const override
    {
        return withValues(QStringLiteral("Cannot start the tunnel extension: %1"), v);
    }
    QString tunnelExtensionStopped(const QStringList& v) const override
    {
        // Like the other fixed tunnel texts, this ignores every value passed.
        return withValues(QStringLiteral("The tunnel extension stopped unexpectedly"), v);
    }
    QString tunnelNotRunning(const QStringList& v) const override
    {
        return withValues(QStringLiteral("The tunnel is not running"), v);
    }
    QString tunnelReloadInterrupted(const QStringList& v) const override
    {
        return withValues(QStringLiteral("The tunnel was stopped while it took the new configuration"), v);
    }

    // Application root
    QString signInUnavailable() const override
    {
        return QStringLiteral("Sign-in isn't available here – add a key with a link from the console");
    }

    // Settings screen
    QString settingsTitle() const override { return QStringLiteral("Settings"); }
    QString settingsAccountLine() const override
    {
        return QStringLiteral("Payment, renewal and keys – in the browser");
    }
    QString settingsConnection() const override { return QStringLiteral("Connection"); }
    QString settingsRouting() const override { return QStringLiteral("Routing"); }
    QString settingsInterface() const override { return QStringLiteral("Interface"); }
    QString settingsLanguage() const override { return QStringLiteral("Language"); }
    // The accessor is named for the colour scheme, but the visible label is “Theme”; its three
    // choices follow.
    QString settingsColorScheme() const override { return QStringLiteral("Theme"); }
    QString colorSchemeSystem() const override { return QStringLiteral("System default"); }
    QString colorSchemeLight() const override { return QStringLiteral("Light"); }
    QString colorSchemeDark() const override { return QStringLiteral("Dark"); }
    QString settingsHelp() const override { return QStringLiteral("Help"); }
    QString settingsLogs() const override { return QStringLiteral("Logs"); }
    // version is inserted as given after “Version ”.
    QString versionTitle(const QString& version) const override { return QStringLiteral("Version %1").arg(version); }
    QString versionDownloading() const override { return QStringLiteral("Downloading update…"); }
    QString versionLatestAvailable(const QString& latest) const override
    {
        return QStringLiteral("%1 available").arg(latest);
    }
    // store is inserted as given; with versionTheAppStore it reads “Updates via the app store”.
    QString versionViaStore(const QString& store) const override { return QStringLiteral("Updates via %1").arg(store); }
    // This has the article “the” for use after “via”. updateAppStore has no article and reads
    // “Open app store” in updateOpenStore.
    QString versionTheAppStore() const override { return QStringLiteral("the app store"); }
    QString versionChecking() const override { return QStringLiteral("Checking…"); }
    QString versionCheck() const override { return QStringLiteral("Check for updates"); }
    QString versionCheckFailed() const override
    {
        return QStringLiteral("Couldn't check for updates – no connection to the server");
    }
    QString versionUpToDate() const override { return QStringLiteral("You have the latest version"); }

    // Routing screen
    QString routingWhatGoes() const override { return QStringLiteral("What goes through VPN"); }
    QString routingSubscriptionHint() const override
    {
        return QStringLiteral("Rules set for the key in your account; without them, everything goes through VPN");
    }
    QString routingRuDirectHint() const override { return QStringLiteral("Russian sites and services bypass VPN"); }
    QString routingAdvanced() const override { return QStringLiteral("Advanced"); }
    QString routingBypassLan() const override { return QStringLiteral("Local network direct"); }
    QString routingBypassLanHint() const override { return QStringLiteral("Printer, TV, router bypass VPN"); }
    QString routingBlockAds() const override { return QStringLiteral("Block ads"); }
    QString routingBlockAdsHint() const override { return QStringLiteral("Ad domains won't load"); }
    QString routingBlockQuic() const override { return QStringLiteral("Block QUIC"); }
    QString routingBlockQuicHint() const override { return QStringLiteral("Smoother video over VPN"); }
    QString routingFooter() const override
    {
        // This quotes the label of routingModeSubscription, “From subscription”; if that label
        // changes, this text must follow.
        return QStringLiteral("Changes apply instantly, without dropping the connection. “From subscription” rules are "
                              "set for the key in your account.");
    }
    QString routingKillSwitch() const override { return QStringLiteral("Block internet without VPN"); }
    QString routingKillSwitchFooter() const override
    {
        return QStringLiteral("While the VPN should be on, nothing leaves outside it – even if the connection drops.");
    }

    // Logs screen
    QString logsRefresh() const override { return QStringLiteral("Refresh"); }
    QString logsCopyAll() const override { return QStringLiteral("Copy all"); }
    QString logsClear() const override { return QStringLiteral("Clear"); }
    QString logsEmpty() const override { return QStringLiteral("No logs"); }
    QString logsCopied() const override { return QStringLiteral("Logs copied to clipboard"); }

    // Update sheet
    QString updateRequired() const override { return QStringLiteral("Update required"); }
    QString updateAvailable() const override { return QStringLiteral("Update available"); }
    QString updateVersionAvailable(const QString& latest) const override
    {
        return QStringLiteral("Version %1 is available").arg(latest);
    }
    QString updateYouHave(const QString& version) const override { return QStringLiteral("You have %1").arg(version); }
    QString updateUnsupported() const override
    {
        return QStringLiteral("This version is no longer supported – the connection may not work without an update.");
    }
    QString updateConfirmInstall() const override
    {
        return QStringLiteral("Confirm the installation in the Android dialog – your keys and settings will be kept.");
    }
    QString updatePermissionOpened() const override
    {
        return QStringLiteral("Allow Norv VPN to install apps in the settings that opened, then come back – the update "
                              "will continue automatically. On a TV, settings may take a few seconds to open.");
    }
    QString updatePermissionManual() const override
    {
        return QStringLiteral("Allow installation manually: Settings → Apps or Security → Install unknown apps → Norv "
                              "VPN. Then come back here – the update will continue automatically.");
    }
    QString updateWindowsNote() const override
    {
        return QStringLiteral("The app will close during installation and the VPN will disconnect.");
    }
    // error is placed after the colon verbatim, so a lower-case update error reads on:
    // updateFileCorrupted gives “Failed: the file was corrupted while downloading – …”.
    QString updateFailed(const QString& error) const override { return QStringLiteral("Failed: %1").arg(error); }
    QString updateButton() const override { return QStringLiteral("Update"); }
    // store is inserted as given; with updateAppStore it reads “Open app store”.
    QString updateOpenStore(const QString& store) const override { return QStringLiteral("Open %1").arg(store); }
    // No article, unlike versionTheAppStore, so it fits after “Open”.
    QString updateAppStore() const override { return QStringLiteral("app store"); }
    QString updateDownload() const override { return QStringLiteral("Download"); }
    QString updateInstall() const override { return QStringLiteral("Install"); }
    QString updateStartingDownload() const override { return QStringLiteral("Starting download…"); }
    QString updateDownloadingPercent(qint64 percent) const override
    {
        // Only %1 is a placeholder. The trailing % has no digit after it and stays literal, so 42
        // gives “Downloading… 42%”.
        return QStringLiteral("Downloading… %1%").arg(percent);
    }
    QString updateInstalling() const override { return QStringLiteral("Installing…"); }
    QString updateLater() const override { return QStringLiteral("Later"); }

    // Add-server sheet
    QString addServer() const override { return QStringLiteral("Add server"); }
    QString pasteKey() const override { return QStringLiteral("Paste key"); }
    QString manualKeyHint() const override { return QStringLiteral("vless:// key or subscription link"); }
    QString addKeyButton() const override { return QStringLiteral("Add"); }
    QString supportedKeysHint() const override
    {
        return QStringLiteral("vless://, hysteria2://, trojan:// keys and subscription links are supported");
    }
    QString buyKeyButton() const override { return QStringLiteral("Buy a key"); }
    QString findKeyNote() const override
    {
        return QStringLiteral(
            "Find your key and subscription link in your account – each key has a “Connect VPN” button.");
    }
    QString clipboardEmpty() const override
    {
        return QStringLiteral("Clipboard is empty – paste or type a key in the field");
    }
    // error is inserted verbatim after “Error: ”.
    QString importFailed(const QString& error) const override { return QStringLiteral("Error: %1").arg(error); }
    QString fromScreen() const override { return QStringLiteral("From screen"); }
    QString fromImage() const override { return QStringLiteral("From image"); }
    QString chooseQrImage() const override { return QStringLiteral("Choose a picture with a QR code"); }
    QString qrImageFilter() const override
    {
        // In Qt's file-dialog name-filter form: a label, then space-separated wildcard patterns in
        // parentheses. Only the label is free text.
        return QStringLiteral("Pictures (*.png *.jpg *.jpeg *.webp *.bmp *.gif)");
    }
    QString dropQrImage() const override { return QStringLiteral("Drop a picture with a QR code"); }
    QString qrNoCode() const override { return QStringLiteral("No QR code found in the picture"); }
    QString qrScreenFailed() const override { return QStringLiteral("Couldn't take a picture of the screen"); }
    QString qrNotAPicture(const QString& file) const override
    {
        // file is shown inside typographic quotes: “notes.txt” gives ““notes.txt” is not a
        // picture”.
        return QStringLiteral("“%1” is not a picture").arg(file);
    }

    // Subscription sheet
    QString validUntil() const override { return QStringLiteral("Valid until"); }
    QString trafficLabel() const override { return QStringLiteral("Traffic"); }
    QString trafficUsed() const override { return QStringLiteral("Traffic used"); }
    QString updatedLabel() const override { return QStringLiteral("Updated"); }
    QString subscriptionUpdateFailed(const QString& error) const override
    {
        return QStringLiteral("Update failed: %1").arg(error);
    }
    QString refreshServerList() const override { return QStringLiteral("Refresh server list"); }
    QString providerWebsite() const override { return QStringLiteral("Provider website"); }
    QString deleteSubscription() const override { return QStringLiteral("Delete subscription"); }
    QString deleteSubscriptionTitle() const override { return QStringLiteral("Delete subscription?"); }
    QString deleteSubscriptionText(const QString& title, qint64 n) const override
    {
        // title and n fill %1 and %2 in one pass, with n going through QString::number because
        // that overload takes strings. “Work” and 4 give “…all its servers (4) will be removed…”;
        // with the count in brackets, no plural choice is needed.
        return QStringLiteral("“%1” and all its servers (%2) will be removed from this device.")
            .arg(title, QString::number(n));
    }
    QString cancelButton() const override { return QStringLiteral("Cancel"); }
    QString deleteButton() const override { return QStringLiteral("Delete"); }

    // Servers screen
    QString serversTitle() const override { return QStringLiteral("Servers"); }
    QString checkPing() const override { return QStringLiteral("Check ping"); }
    QString noServers() const override { return QStringLiteral("No servers"); }
    QString noServersText() const override
    {
        return QStringLiteral("Scan a QR code, or paste a key or subscription link from your account.");
    }
    QString individualKeys() const override { return QStringLiteral("Individual keys"); }
    QString swipeToDelete() const override { return QStringLiteral("Swipe a key left to delete it."); }
    QString fromAccount() const override { return QStringLiteral("From account"); }
    QString subscriptionActions() const override { return QStringLiteral("Subscription actions"); }
    QString noSupportedServers() const override { return QStringLiteral("No supported servers in this subscription"); }
    QString countryLabel() const override { return QStringLiteral("Country"); }
    // The label “Auto” is quoted in shellViaAuto and ctlAutoNeedsSubscription, which need to
    // change with it.
    QString homeAuto() const override { return QStringLiteral("Auto"); }
    QString autoSubtitle() const override { return QStringLiteral("Fastest, switches automatically"); }
    // keyExpired and keyExpires start in lower case and take an already formatted date.
    QString keyExpired(const QString& date) const override { return QStringLiteral("expired %1").arg(date); }
    QString keyExpires(const QString& date) const override { return QStringLiteral("expires %1").arg(date); }
    QString deleteKeyTitle() const override { return QStringLiteral("Delete key?"); }
    QString deleteKeyText(const QString& name) const override
    {
        return QStringLiteral("“%1” will be removed from this device.").arg(name);
    }
    QString keyDeleted(const QString& name) const override { return QStringLiteral("Deleted: %1").arg(name); }
    // The unusable texts are short phrases with no final stop, so they fit in the reason slot of
    // serverUnusable and noServerUsable.
    QString unusableRealityKey() const override { return QStringLiteral("No REALITY key"); }
    QString unusableRealityTransport() const override { return QStringLiteral("REALITY over this transport"); }
    QString unusableRealityShortId() const override { return QStringLiteral("Bad REALITY short ID"); }
    QString unusableRealityVerifyKey() const override { return QStringLiteral("Bad REALITY ML-DSA key"); }
    QString unusableTransport() const override { return QStringLiteral("Transport not supported"); }
    QString unusableVlessFlow() const override { return QStringLiteral("VLESS flow not supported"); }
    QString unusableVlessEncryption() const override { return QStringLiteral("VLESS encryption not supported"); }
    QString unusableShadowsocksMethod() const override { return QStringLiteral("Cipher not supported"); }
    QString unusableFinalmask() const override { return QStringLiteral("Unknown obfuscation"); }
    QString serverUnusable(const QString& reason) const override
    {
        // reason is inserted as given; with unusableTransport it reads “…with the installed core:
        // Transport not supported”.
        return QStringLiteral("This server can't be used with the installed core: %1").arg(reason);
    }
    QString noServerUsable(const QString& name, const QString& reason) const override
    {
        // name fills %1 and reason fills %2 in one pass, both inside the brackets.
        return QStringLiteral("None of the servers can be used with the installed core (%1: %2)").arg(name, reason);
    }

    // Location sheet
    QString locationSubtitle() const override { return QStringLiteral("Your key and link stay the same"); }
    QString noOtherCountries() const override { return QStringLiteral("No other countries yet"); }
    QString locationFooter() const override
    {
        return QStringLiteral(
            "Servers in the subscription change right away. If the VPN is on, we reconnect automatically.");
    }
    QString fastestLocation() const override { return QStringLiteral("Fastest"); }
    QString fastestSubtitle() const override { return QStringLiteral("By latency from this device"); }
    QString keyCountryChanged(const QString& name) const override
    {
        // name is inserted as given after the colon.
        return QStringLiteral("Key country: %1").arg(name);
    }
    // Navigation shells
    QString shellConnection() const override { return QStringLiteral("Connection"); }
    QString shellSettings() const override { return QStringLiteral("Settings"); }
    QString shellRouting() const override { return QStringLiteral("Routing"); }
    QString shellAccount() const override { return QStringLiteral("Account"); }
    QString shellProductName() const override { return QStringLiteral("Norv VPN"); }
    // This quotes homeAuto's label “Auto”.
    QString shellViaAuto() const override { return QStringLiteral("via “Auto”"); }
    QString shellChooseServer() const override { return QStringLiteral("Choose a server from the list on the right"); }
    QString shellServersEmpty() const override
    {
        return QStringLiteral("Paste a key or subscription link from your account.");
    }
    // A lower-case counterpart of selectedLabel's “Selected”.
    QString shellSelected() const override { return QStringLiteral("selected"); }

    // Tray menu, closing the window, desktop notifications
    QString trayVpnOff() const override { return QStringLiteral("VPN is off"); }
    QString trayVpnConnecting() const override { return QStringLiteral("VPN is connecting…"); }
    QString trayVpnOn() const override { return QStringLiteral("VPN is on"); }
    QString trayVpnBlocked() const override { return QStringLiteral("VPN is off – internet blocked"); }
    // reason follows the colon verbatim.
    QString trayVpnError(const QString& reason) const override { return QStringLiteral("VPN stopped: %1").arg(reason); }
    QString trayServer(const QString& name) const override { return QStringLiteral("Server: %1").arg(name); }
    // name is the server Auto picked: “X” gives “Server: Auto – X”.
    QString trayServerAuto(const QString& name) const override { return QStringLiteral("Server: Auto – %1").arg(name); }
    QString trayNoServer() const override { return QStringLiteral("No server chosen"); }
    QString trayConnect() const override { return QStringLiteral("Connect"); }
    QString trayDisconnect() const override { return QStringLiteral("Disconnect"); }
    QString trayServers() const override { return QStringLiteral("Server"); }
    QString trayMoreServers() const override { return QStringLiteral("More servers in the window"); }
    QString trayShowWindow() const override { return QStringLiteral("Show window"); }
    QString trayQuit() const override { return QStringLiteral("Quit"); }
    QString notifyKeepsRunningTitle() const override { return QStringLiteral("Norv VPN keeps running"); }
    QString notifyKeepsRunning() const override
    {
        return QStringLiteral("The window is closed; the VPN keeps running in the tray. Quit from the tray menu.");
    }
    QString notifyTunnelDropped() const override { return QStringLiteral("VPN disconnected"); }
    QString notifyServerSwitched() const override { return QStringLiteral("Server switched"); }
    QString notifyBlockedTitle() const override { return QStringLiteral("Internet blocked"); }
    QString notifyBlocked() const override
    {
        // Two adjacent literals are joined at compile time into one sentence.
        return QStringLiteral("The VPN is off and blocking keeps traffic from leaving. Reconnect or turn off "
                              "blocking in Norv VPN.");
    }
    QString notifySubscriptionFailed(const QString& title) const override
    {
        // title is set inside typographic quotes.
        return QStringLiteral("Couldn’t update “%1”").arg(title);
    }
    QString closeQuestionTitle() const override { return QStringLiteral("Close Norv VPN?"); }
    QString closeQuestionText() const override
    {
        return QStringLiteral("The VPN is on. It can keep running after the window closes, or disconnect now.");
    }
    QString closeKeepVpn() const override { return QStringLiteral("Keep VPN on and close"); }
    QString closeDisconnect() const override { return QStringLiteral("Disconnect and close"); }

    // Command-line control (norvctl)
    QString ctlHelpIntro() const override
    {
        return QStringLiteral("Controls Norv VPN from the terminal. While the app runs, it carries out the commands; "
                              "otherwise norvctl works on the same settings itself.");
    }
    QString ctlHelpCommands() const override { return QStringLiteral("Commands:"); }
    QString ctlHelpDiagnostics() const override { return QStringLiteral("Diagnostics:"); }
    QString ctlHelpJson() const override { return QStringLiteral("--json prints the result as JSON, for scripts."); }
    QString ctlHelpImport() const override
    {
        // The escaped quotes print as plain straight quotes around the dash.
        return QStringLiteral("Imports a key or a subscription link, as the add-server sheet does. Give \"-\" and pass "
                              "it on standard input: on the command line, every local user can read it.");
    }
    QString ctlHelpList() const override
    {
        return QStringLiteral("Lists the servers by subscription, with their latency and the selection.");
    }
    QString ctlHelpRefresh() const override { return QStringLiteral("Updates one subscription, or all of them."); }
    QString ctlHelpPing() const override { return QStringLiteral("Measures the latency of every server."); }
    QString ctlHelpSelect() const override
    {
        // The quoted “auto” is in lower case, unlike the “Auto” label that homeAuto returns.
        return QStringLiteral("Selects a server by its id from the list, or “auto”: the fastest server of the active "
                              "subscription.");
    }
    QString ctlHelpConnect() const override { return QStringLiteral("Connects to the selected server."); }
    QString ctlHelpDisconnect() const override { return QStringLiteral("Disconnects."); }
    QString ctlHelpStatus() const override
    {
        return QStringLiteral("Shows whether the VPN is connected, the server, the time connected and the speeds.");
    }
    QString ctlHelpKillSwitch() const override
    {
        return QStringLiteral(
            "Shows whether internet is blocked without VPN (the kill switch), or turns it on or off.");
    }
    // ctlKillSwitchOn and ctlKillSwitchOff repeat routingKillSwitch's label with a state after the
    // colon.
    QString ctlKillSwitchOn() const override { return QStringLiteral("Block internet without VPN: on"); }
    QString ctlKillSwitchOff() const override { return QStringLiteral("Block internet without VPN: off"); }
    // usage is inserted as given after “usage: ”, in lower case like the other command-line
    // errors.
    QString ctlUsage(const QString& usage) const override { return QStringLiteral("usage: %1").arg(usage); }
    QString ctlUnknownCommand(const QString& name) const override
    {
        return QStringLiteral("unknown command %1").arg(name);
    }
    QString ctlUnknownOption(const QString& option) const override
    {
        return QStringLiteral("unknown option %1").arg(option);
    }
    QString ctlWrongArguments() const override { return QStringLiteral("wrong number of arguments"); }
    QString ctlConnected() const override { return QStringLiteral("Connected"); }
    QString ctlDisconnected() const override { return QStringLiteral("Disconnected"); }
    QString ctlServerLine(const QString& name) const override { return QStringLiteral("Server: %1").arg(name); }
    // time is the caller's formatted duration.
    QString ctlElapsedLine(const QString& time) const override { return QStringLiteral("Connected for %1").arg(time); }
    QString ctlLastErrorLine(const QString& reason, const QString& time) const override
    {
        // %2 comes before %1 in the text, but arg binds by number: reason fills %1 and time fills
        // %2. “crashed” and “10:15” give “Last disconnect (10:15): crashed”.
        return QStringLiteral("Last disconnect (%2): %1").arg(reason, time);
    }
    // This fits as the time of ctlLastErrorLine: “Last disconnect (time unknown): …”.
    QString ctlTimeUnknown() const override { return QStringLiteral("time unknown"); }
    QString ctlSpeedLine(const QString& down, const QString& up) const override
    {
        // down and up are already formatted numbers and the unit is added here, so “12.5” and “3”
        // give “Download 12.5 Mbps, upload 3 Mbps”.
        return QStringLiteral("Download %1 Mbps, upload %2 Mbps").arg(down, up);
    }
    QString ctlNoServerSelected() const override
    {
        return QStringLiteral("No server is selected: import a key or select a server first");
    }
    QString ctlNoSuchServer(const QString& id) const override
    {
        // id is inserted as typed; the two texts that follow do the same.
        return QStringLiteral("No server has the id %1").arg(id);
    }
    QString ctlAmbiguousServer(const QString& id) const override
    {
        return QStringLiteral("Several servers have the id %1: give more of it").arg(id);
    }
    QString ctlNoSuchSubscription(const QString& id) const override
    {
        return QStringLiteral("No subscription has the id %1").arg(id);
    }
    QString ctlAutoNeedsSubscription() const override
    {
        // This quotes the “Auto” label that homeAuto returns.
        return QStringLiteral("“Auto” chooses among the servers of a subscription: select one of them first");
    }
    QString ctlSelected(const QString& name) const override { return QStringLiteral("Selected: %1").arg(name); }
    QString ctlSelectedAuto(const QString& title) const override
    {
        // title is set inside typographic quotes after “Auto in”.
        return QStringLiteral("Selected: Auto in “%1”").arg(title);
    }
    QString ctlConnectTimedOut() const override { return QStringLiteral("The connection did not come up in time"); }
    QString ctlDisconnectTimedOut() const override { return QStringLiteral("The tunnel did not stop in time"); }
    QString ctlTunnelDidNotStart() const override { return QStringLiteral("The tunnel stopped while connecting"); }
    QString ctlNoSubscriptions() const override { return QStringLiteral("There are no subscriptions to update"); }
    QString ctlRefreshed(const QString& title, qint64 n) const override
    {
        // The same two-step fill as importSubscriptionAdded: n=1 and “Work” give ““Work”: 1
        // server”.
        return plural(n, u"“%2”: %1 server", u"“%2”: %1 servers").arg(title);
    }
    QString ctlRefreshFailed(const QString& title, const QString& error) const override
    {
        // title and error fill %1 and %2 in one pass.
        return QStringLiteral("“%1”: update failed: %2").arg(title, error);
    }
    QString ctlAppBusy() const override
    {
        return QStringLiteral("Another Norv VPN process is busy with the settings; try again later");
    }
    QString ctlAppNoAnswer() const override { return QStringLiteral("Norv VPN did not answer in time"); }
    QString ctlInputTooLarge(qint64 mebibytes) const override
    {
        // The limit is given in mebibytes and printed as a plain number followed by “MiB”.
        return QStringLiteral("Standard input holds more than %1 MiB, more than any key or subscription")
            .arg(mebibytes);
    }

    QString storeNoSpace() const override { return QStringLiteral("Not enough disk space to save"); }
    QString storeSaveFailed(const QString& error) const override
    {
        // error is inserted verbatim after the colon.
        return QStringLiteral("Could not save: %1").arg(error);
    }
    QString storeDamaged() const override
    {
        // Two literals are joined at compile time. The text points to the same logs screen as
        // importUnreadableFormat.
        return QStringLiteral("Some saved data could not be read and was kept aside. "
                              "See Settings → Logs for details.");
    }
    QString storeDamagedKept(const QString& path) const override
    {
        // path is where the unreadable copy was kept.
        return QStringLiteral("Some saved data could not be read; a copy is kept in %1").arg(path);
    }
    QString storeDamagedUnread() const override { return QStringLiteral("Some saved data could not be read"); }
    QString importTooManyServers(qint64 n, qint64 limit) const override
    {
        // Chained arg: the first call fills %1 with n, which leaves %2 as the lowest placeholder
        // for limit. 1200 and 1000 give “The subscription holds 1200 servers; at most 1000 can be
        // imported”.
        return QStringLiteral("The subscription holds %1 servers; at most %2 can be imported").arg(n).arg(limit);
    }

private:
    // The form for `n` with %1 replaced by n.
    static QString plural(qint64 n, QStringView one, QStringView other);
};

} // namespace norv
