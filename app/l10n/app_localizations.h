#pragma once

#include <QObject>
#include <QString>
#include <QStringList>
#include <QtQml/qqmlregistration.h>

namespace norv {

// A fixed text of the catalogue: a pure virtual accessor that QML reads as
// a property. Each language's catalogue must implement it, or it does not
// compile.
#define NORV_L10N_TEXT(name)                                                                                           \
    Q_PROPERTY(QString name READ name CONSTANT FINAL)                                                                  \
public:                                                                                                                \
    virtual QString name() const = 0;

// The message catalogue of one interface language. A screen adds its texts
// here in its own section (NORV_L10N_TEXT for fixed texts, a pure virtual
// Q_INVOKABLE for texts with arguments) and then once in each language,
// app_localizations_en.h and app_localizations_ru.h.
class AppLocalizations : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Catalogues come from L10n.s")
    Q_PROPERTY(QString localeName READ localeName CONSTANT FINAL)

public:
    virtual QString localeName() const = 0;

    // `text` with %1, %2, ... replaced by `values` in one pass; missing ones are empty.
    static QString withValues(const QString& text, const QStringList& values);

    // Language picker
    NORV_L10N_TEXT(languageSystem)
    NORV_L10N_TEXT(languageRussian)
    NORV_L10N_TEXT(languageEnglish)

    // Time left before a subscription ends
    Q_INVOKABLE virtual QString fmtInDays(qint64 n) const = 0;
    Q_INVOKABLE virtual QString fmtInHours(qint64 n) const = 0;
    Q_INVOKABLE virtual QString fmtInMinutes(qint64 n) const = 0;

    // Display formats
    NORV_L10N_TEXT(fmtExpired)
    Q_INVOKABLE virtual QString fmtUntil(const QString& date) const = 0;
    Q_INVOKABLE virtual QString fmtToday(const QString& time) const = 0;
    Q_INVOKABLE virtual QString fmtYesterday(const QString& time) const = 0;
    Q_INVOKABLE virtual QString fmtTrafficOf(const QString& used, const QString& total, const QString& unit) const = 0;

    // Subscriptions
    Q_INVOKABLE virtual QString subscriptionServers(qint64 n) const = 0;
    Q_INVOKABLE virtual QString importSubscriptionAdded(qint64 n, const QString& title) const = 0;
    Q_INVOKABLE virtual QString importSubscriptionUpdated(qint64 n) const = 0;
    Q_INVOKABLE virtual QString importSubscriptionLoadError(const QString& error) const = 0;
    NORV_L10N_TEXT(responseHeadersTooLarge)

    // A downloaded subscription that built no servers
    NORV_L10N_TEXT(importNoSupportedServers)
    NORV_L10N_TEXT(importFormatEmpty)
    NORV_L10N_TEXT(importFormatUnknown)
    Q_INVOKABLE virtual QString importUnreadableFormat(const QString& format) const = 0;

    // Routing modes
    NORV_L10N_TEXT(routingModeSubscription)
    NORV_L10N_TEXT(routingModeRuDirect)

    // Names of profiles and subscriptions that arrive without one
    NORV_L10N_TEXT(profileUntitled)
    NORV_L10N_TEXT(profileNew)
    NORV_L10N_TEXT(subscriptionUntitled)

    // Shared controls
    NORV_L10N_TEXT(pingNoResponse)
    Q_INVOKABLE virtual QString pingMs(qint64 ms) const = 0;
    NORV_L10N_TEXT(selectedLabel)
    NORV_L10N_TEXT(closeLabel)
    NORV_L10N_TEXT(noticeCopy)
    NORV_L10N_TEXT(accountLabel)

    // VPN engine
    NORV_L10N_TEXT(vpnPermissionDenied)

    // Account service failures; {status} is the HTTP status code
    Q_INVOKABLE virtual QString accountKeysFailed(qint64 status) const = 0;
    Q_INVOKABLE virtual QString accountLocationsFailed(qint64 status) const = 0;
    Q_INVOKABLE virtual QString accountChangeLocationFailed(qint64 status) const = 0;
    Q_INVOKABLE virtual QString accountWebTicketFailed(qint64 status) const = 0;

    // Update download and installation failures
    NORV_L10N_TEXT(updateFileCorrupted)
    NORV_L10N_TEXT(updateNoConnection)
    Q_INVOKABLE virtual QString updateDownloadHttp(qint64 status) const = 0;
    NORV_L10N_TEXT(updateBadFileName)
    NORV_L10N_TEXT(updateInstallerNotStarted)

    // Application state: imports and the automatic fallback
    NORV_L10N_TEXT(importKeyUnsupported)
    NORV_L10N_TEXT(importKeyUnrecognized)
    Q_INVOKABLE virtual QString importKeyAdded(const QString& name) const = 0;
    Q_INVOKABLE virtual QString importKeyServersAdded(qint64 n) const = 0;
    Q_INVOKABLE virtual QString serverSwitchedNotice(const QString& from, const QString& to) const = 0;

    // Application root
    NORV_L10N_TEXT(signInUnavailable)

    // Settings screen
    NORV_L10N_TEXT(settingsTitle)
    NORV_L10N_TEXT(settingsAccountLine)
    NORV_L10N_TEXT(settingsConnection)
    NORV_L10N_TEXT(settingsRouting)
    NORV_L10N_TEXT(settingsInterface)
    NORV_L10N_TEXT(settingsLanguage)
    NORV_L10N_TEXT(settingsColorScheme)
    NORV_L10N_TEXT(colorSchemeSystem)
    NORV_L10N_TEXT(colorSchemeLight)
    NORV_L10N_TEXT(colorSchemeDark)
    NORV_L10N_TEXT(settingsHelp)
    NORV_L10N_TEXT(settingsLogs)
    Q_INVOKABLE virtual QString versionTitle(const QString& version) const = 0;
    NORV_L10N_TEXT(versionDownloading)
    Q_INVOKABLE virtual QString versionLatestAvailable(const QString& latest) const = 0;
    Q_INVOKABLE virtual QString versionViaStore(const QString& store) const = 0;
    NORV_L10N_TEXT(versionTheAppStore)
    NORV_L10N_TEXT(versionChecking)
    NORV_L10N_TEXT(versionCheck)
    NORV_L10N_TEXT(versionCheckFailed)
    NORV_L10N_TEXT(versionUpToDate)

    // Routing screen
    NORV_L10N_TEXT(routingWhatGoes)
    NORV_L10N_TEXT(routingSubscriptionHint)
    NORV_L10N_TEXT(routingRuDirectHint)
    NORV_L10N_TEXT(routingAdvanced)
    NORV_L10N_TEXT(routingBypassLan)
    NORV_L10N_TEXT(routingBypassLanHint)
    NORV_L10N_TEXT(routingBlockAds)
    NORV_L10N_TEXT(routingBlockAdsHint)
    NORV_L10N_TEXT(routingBlockQuic)
    NORV_L10N_TEXT(routingBlockQuicHint)
    NORV_L10N_TEXT(routingFooter)
    NORV_L10N_TEXT(routingKillSwitch)
    NORV_L10N_TEXT(routingKillSwitchFooter)

    // Logs screen
    NORV_L10N_TEXT(logsRefresh)
    NORV_L10N_TEXT(logsCopyAll)
    NORV_L10N_TEXT(logsClear)
    NORV_L10N_TEXT(logsEmpty)
    NORV_L10N_TEXT(logsCopied)

    // Update sheet
    NORV_L10N_TEXT(updateRequired)
    NORV_L10N_TEXT(updateAvailable)
    Q_INVOKABLE virtual QString updateVersionAvailable(const QString& latest) const = 0;
    Q_INVOKABLE virtual QString updateYouHave(const QString& version) const = 0;
    NORV_L10N_TEXT(updateUnsupported)
    NORV_L10N_TEXT(updateConfirmInstall)
    NORV_L10N_TEXT(updatePermissionOpened)
    NORV_L10N_TEXT(updatePermissionManual)
    NORV_L10N_TEXT(updateWindowsNote)
    Q_INVOKABLE virtual QString updateFailed(const QString& error) const = 0;
    NORV_L10N_TEXT(updateButton)
    Q_INVOKABLE virtual QString updateOpenStore(const QString& store) const = 0;
    NORV_L10N_TEXT(updateAppStore)
    NORV_L10N_TEXT(updateDownload)
    NORV_L10N_TEXT(updateInstall)
    NORV_L10N_TEXT(updateStartingDownload)
    Q_INVOKABLE virtual QString updateDownloadingPercent(qint64 percent) const = 0;
    NORV_L10N_TEXT(updateInstalling)
    NORV_L10N_TEXT(updateLater)

    // Home screen
    NORV_L10N_TEXT(homeNotConnected)
    // The tunnel is down and the kill switch blocks: reconnect, or turn the switch off.
    NORV_L10N_TEXT(homeBlocked)
    NORV_L10N_TEXT(homeBlockedReconnect)
    NORV_L10N_TEXT(homeBlockedTurnOff)
    NORV_L10N_TEXT(homeTapToConnect)
    NORV_L10N_TEXT(homeConnecting)
    NORV_L10N_TEXT(homeEstablishing)
    NORV_L10N_TEXT(homeProtected)
    NORV_L10N_TEXT(homeAddServerTitle)
    NORV_L10N_TEXT(homeAddServerHint)
    NORV_L10N_TEXT(homeDownload)
    NORV_L10N_TEXT(homeUpload)
    NORV_L10N_TEXT(homeMbps)
    NORV_L10N_TEXT(homePowerConnect)
    NORV_L10N_TEXT(homePowerConnecting)
    NORV_L10N_TEXT(homePowerDisconnect)
    NORV_L10N_TEXT(homeChooseServer)
    NORV_L10N_TEXT(homeOpenList)
    Q_INVOKABLE virtual QString homeBestOf(qint64 n, const QString& title) const = 0;
    Q_INVOKABLE virtual QString homeSubscriptionEnds(const QString& time) const = 0;
    NORV_L10N_TEXT(homeSubscriptionEnded)
    NORV_L10N_TEXT(homeRenew)
    Q_INVOKABLE virtual QString homeConnectionError(const QString& error) const = 0;
    Q_INVOKABLE virtual QString homeDisconnectError(const QString& error) const = 0;
    Q_INVOKABLE virtual QString homeTunnelStopped(const QString& message) const = 0;
    // The running tunnel refused another server and kept the one it had.
    Q_INVOKABLE virtual QString switchRefused(const QString& error) const = 0;
    // Failures of the tunnel layer, by kind; `values` are the failure's own
    // (paths, codes, the core's lines), filled in as %1, %2, ...
    virtual QString tunnelCoreMissing(const QStringList& values) const = 0;
    virtual QString tunnelCoreUntrusted(const QStringList& values) const = 0;
    virtual QString tunnelCoreTooOld(const QStringList& values) const = 0;
    virtual QString tunnelGeoFilesMissing(const QStringList& values) const = 0;
    virtual QString tunnelTunUnusable(const QStringList& values) const = 0;
    virtual QString tunnelPortInUse(const QStringList& values) const = 0;
    virtual QString tunnelCoreCannotStart(const QStringList& values) const = 0;
    virtual QString tunnelCoreCrashed(const QStringList& values) const = 0;
    virtual QString tunnelCoreExited(const QStringList& values) const = 0;
    virtual QString tunnelCoreStopped(const QStringList& values) const = 0;
    virtual QString tunnelCoreFailed(const QStringList& values) const = 0;
    virtual QString tunnelCoreRefused(const QStringList& values) const = 0;
    virtual QString tunnelCoreNotAnswering(const QStringList& values) const = 0;
    virtual QString tunnelNeedsApproval(const QStringList& values) const = 0;
    virtual QString tunnelExtensionMissing(const QStringList& values) const = 0;
    virtual QString tunnelExtensionCannotRun(const QStringList& values) const = 0;
    virtual QString tunnelExtensionNotAnswering(const QStringList& values) const = 0;
    virtual QString tunnelExtensionFails(const QStringList& values) const = 0;
    virtual QString tunnelExtensionWrongIdentity(const QStringList& values) const = 0;
    virtual QString tunnelExtensionCannotStart(const QStringList& values) const = 0;
    virtual QString tunnelExtensionStopped(const QStringList& values) const = 0;
    virtual QString tunnelNotRunning(const QStringList& values) const = 0;
    virtual QString tunnelReloadInterrupted(const QStringList& values) const = 0;
    // Navigation shells
    NORV_L10N_TEXT(shellConnection)
    NORV_L10N_TEXT(shellSettings)
    NORV_L10N_TEXT(shellRouting)
    NORV_L10N_TEXT(shellAccount)
    NORV_L10N_TEXT(shellProductName)
    NORV_L10N_TEXT(shellViaAuto)
    NORV_L10N_TEXT(shellChooseServer)
    NORV_L10N_TEXT(shellServersEmpty)
    NORV_L10N_TEXT(shellSelected)

    // Tray menu, closing the window, desktop notifications
    NORV_L10N_TEXT(trayVpnOff)
    NORV_L10N_TEXT(trayVpnConnecting)
    NORV_L10N_TEXT(trayVpnOn)
    NORV_L10N_TEXT(trayVpnBlocked)
    Q_INVOKABLE virtual QString trayVpnError(const QString& reason) const = 0;
    Q_INVOKABLE virtual QString trayServer(const QString& name) const = 0;
    Q_INVOKABLE virtual QString trayServerAuto(const QString& name) const = 0;
    NORV_L10N_TEXT(trayNoServer)
    NORV_L10N_TEXT(trayConnect)
    NORV_L10N_TEXT(trayDisconnect)
    NORV_L10N_TEXT(trayServers)
    NORV_L10N_TEXT(trayMoreServers)
    NORV_L10N_TEXT(trayShowWindow)
    NORV_L10N_TEXT(trayQuit)
    NORV_L10N_TEXT(notifyKeepsRunningTitle)
    NORV_L10N_TEXT(notifyKeepsRunning)
    NORV_L10N_TEXT(notifyTunnelDropped)
    NORV_L10N_TEXT(notifyServerSwitched)
    NORV_L10N_TEXT(notifyBlockedTitle)
    NORV_L10N_TEXT(notifyBlocked)
    Q_INVOKABLE virtual QString notifySubscriptionFailed(const QString& title) const = 0;
    NORV_L10N_TEXT(closeQuestionTitle)
    NORV_L10N_TEXT(closeQuestionText)
    NORV_L10N_TEXT(closeKeepVpn)
    NORV_L10N_TEXT(closeDisconnect)

    // Add-server sheet
    NORV_L10N_TEXT(addServer)
    NORV_L10N_TEXT(pasteKey)
    NORV_L10N_TEXT(manualKeyHint)
    NORV_L10N_TEXT(addKeyButton)
    NORV_L10N_TEXT(supportedKeysHint)
    NORV_L10N_TEXT(buyKeyButton)
    NORV_L10N_TEXT(findKeyNote)
    NORV_L10N_TEXT(clipboardEmpty)
    Q_INVOKABLE virtual QString importFailed(const QString& error) const = 0;
    NORV_L10N_TEXT(fromScreen)
    NORV_L10N_TEXT(fromImage)
    NORV_L10N_TEXT(chooseQrImage)
    NORV_L10N_TEXT(qrImageFilter)
    NORV_L10N_TEXT(dropQrImage)
    NORV_L10N_TEXT(qrNoCode)
    Q_INVOKABLE virtual QString qrNotAPicture(const QString& file) const = 0;
    NORV_L10N_TEXT(qrScreenFailed)

    // Subscription sheet
    NORV_L10N_TEXT(validUntil)
    NORV_L10N_TEXT(trafficLabel)
    NORV_L10N_TEXT(trafficUsed)
    NORV_L10N_TEXT(updatedLabel)
    Q_INVOKABLE virtual QString subscriptionUpdateFailed(const QString& error) const = 0;
    NORV_L10N_TEXT(refreshServerList)
    NORV_L10N_TEXT(providerWebsite)
    NORV_L10N_TEXT(deleteSubscription)
    NORV_L10N_TEXT(deleteSubscriptionTitle)
    Q_INVOKABLE virtual QString deleteSubscriptionText(const QString& title, qint64 n) const = 0;
    NORV_L10N_TEXT(cancelButton)
    NORV_L10N_TEXT(deleteButton)

    // Servers screen
    NORV_L10N_TEXT(serversTitle)
    NORV_L10N_TEXT(checkPing)
    NORV_L10N_TEXT(noServers)
    NORV_L10N_TEXT(noServersText)
    NORV_L10N_TEXT(individualKeys)
    NORV_L10N_TEXT(swipeToDelete)
    NORV_L10N_TEXT(fromAccount)
    NORV_L10N_TEXT(subscriptionActions)
    NORV_L10N_TEXT(noSupportedServers)
    NORV_L10N_TEXT(countryLabel)
    NORV_L10N_TEXT(homeAuto)
    NORV_L10N_TEXT(autoSubtitle)
    Q_INVOKABLE virtual QString keyExpired(const QString& date) const = 0;
    Q_INVOKABLE virtual QString keyExpires(const QString& date) const = 0;
    NORV_L10N_TEXT(deleteKeyTitle)
    Q_INVOKABLE virtual QString deleteKeyText(const QString& name) const = 0;
    Q_INVOKABLE virtual QString keyDeleted(const QString& name) const = 0;
    // A server the installed core would refuse: the short reason shown in
    // place of its latency, the notice when it is picked, and the error
    // when no server of a session is left.
    NORV_L10N_TEXT(unusableRealityKey)
    NORV_L10N_TEXT(unusableRealityTransport)
    NORV_L10N_TEXT(unusableRealityShortId)
    NORV_L10N_TEXT(unusableRealityVerifyKey)
    NORV_L10N_TEXT(unusableTransport)
    NORV_L10N_TEXT(unusableVlessFlow)
    NORV_L10N_TEXT(unusableVlessEncryption)
    NORV_L10N_TEXT(unusableShadowsocksMethod)
    NORV_L10N_TEXT(unusableFinalmask)
    Q_INVOKABLE virtual QString serverUnusable(const QString& reason) const = 0;
    Q_INVOKABLE virtual QString noServerUsable(const QString& name, const QString& reason) const = 0;

    // Location sheet
    NORV_L10N_TEXT(locationSubtitle)
    NORV_L10N_TEXT(noOtherCountries)
    NORV_L10N_TEXT(locationFooter)
    NORV_L10N_TEXT(fastestLocation)
    NORV_L10N_TEXT(fastestSubtitle)
    Q_INVOKABLE virtual QString keyCountryChanged(const QString& name) const = 0;

    // Command-line control (norvctl)
    NORV_L10N_TEXT(ctlHelpIntro)
    NORV_L10N_TEXT(ctlHelpCommands)
    NORV_L10N_TEXT(ctlHelpDiagnostics)
    NORV_L10N_TEXT(ctlHelpJson)
    NORV_L10N_TEXT(ctlHelpImport)
    NORV_L10N_TEXT(ctlHelpList)
    NORV_L10N_TEXT(ctlHelpRefresh)
    NORV_L10N_TEXT(ctlHelpPing)
    NORV_L10N_TEXT(ctlHelpSelect)
    NORV_L10N_TEXT(ctlHelpConnect)
    NORV_L10N_TEXT(ctlHelpDisconnect)
    NORV_L10N_TEXT(ctlHelpStatus)
    NORV_L10N_TEXT(ctlHelpKillSwitch)
    NORV_L10N_TEXT(ctlKillSwitchOn)
    NORV_L10N_TEXT(ctlKillSwitchOff)
    Q_INVOKABLE virtual QString ctlUsage(const QString& usage) const = 0;
    Q_INVOKABLE virtual QString ctlUnknownCommand(const QString& name) const = 0;
    Q_INVOKABLE virtual QString ctlUnknownOption(const QString& option) const = 0;
    NORV_L10N_TEXT(ctlWrongArguments)
    NORV_L10N_TEXT(ctlConnected)
    NORV_L10N_TEXT(ctlDisconnected)
    Q_INVOKABLE virtual QString ctlServerLine(const QString& name) const = 0;
    Q_INVOKABLE virtual QString ctlElapsedLine(const QString& time) const = 0;
    // Why the tunnel last went down and when.
    Q_INVOKABLE virtual QString ctlLastErrorLine(const QString& reason, const QString& time) const = 0;
    NORV_L10N_TEXT(ctlTimeUnknown)
    Q_INVOKABLE virtual QString ctlSpeedLine(const QString& down, const QString& up) const = 0;
    NORV_L10N_TEXT(ctlNoServerSelected)
    Q_INVOKABLE virtual QString ctlNoSuchServer(const QString& id) const = 0;
    Q_INVOKABLE virtual QString ctlAmbiguousServer(const QString& id) const = 0;
    Q_INVOKABLE virtual QString ctlNoSuchSubscription(const QString& id) const = 0;
    NORV_L10N_TEXT(ctlAutoNeedsSubscription)
    Q_INVOKABLE virtual QString ctlSelected(const QString& name) const = 0;
    Q_INVOKABLE virtual QString ctlSelectedAuto(const QString& title) const = 0;
    NORV_L10N_TEXT(ctlConnectTimedOut)
    NORV_L10N_TEXT(ctlDisconnectTimedOut)
    NORV_L10N_TEXT(ctlTunnelDidNotStart)
    NORV_L10N_TEXT(ctlNoSubscriptions)
    Q_INVOKABLE virtual QString ctlRefreshed(const QString& title, qint64 n) const = 0;
    Q_INVOKABLE virtual QString ctlRefreshFailed(const QString& title, const QString& error) const = 0;
    NORV_L10N_TEXT(ctlAppBusy)
    NORV_L10N_TEXT(ctlAppNoAnswer)
    Q_INVOKABLE virtual QString ctlInputTooLarge(qint64 mebibytes) const = 0;

    // Saved data: a failed save, damage found on reading
    NORV_L10N_TEXT(storeNoSpace)
    Q_INVOKABLE virtual QString storeSaveFailed(const QString& error) const = 0;
    NORV_L10N_TEXT(storeDamaged)
    Q_INVOKABLE virtual QString storeDamagedKept(const QString& path) const = 0;
    NORV_L10N_TEXT(storeDamagedUnread)
    Q_INVOKABLE virtual QString importTooManyServers(qint64 n, qint64 limit) const = 0;

protected:
    AppLocalizations() = default;
};

// CLDR plural categories; only the ones the two languages use are produced.
enum class PluralCategory { one, few, many, other };

// English: one for exactly 1, other otherwise.
PluralCategory pluralCategoryEn(qint64 n);
// Russian integers: one (…1 but not …11), few (…2–4 but not …12–14), many.
PluralCategory pluralCategoryRu(qint64 n);

// The catalogue of `locale` ("en", "ru", "ru-RU", ...) by its normalized
// language code; throws std::invalid_argument naming the locale for any
// other language.
AppLocalizations& lookupAppLocalizations(const QString& locale);

// The language code of a locale name or BCP 47 tag, lower case, with
// deprecated codes replaced ("iw" → "he", "in" → "id").
QString normalizedLanguageCode(const QString& locale);

} // namespace norv
