#pragma once

#include "l10n/app_localizations.h"

namespace norv {

// English texts, in the sections of AppLocalizations.
class AppLocalizationsEn final : public AppLocalizations {
public:
    QString localeName() const override { return QStringLiteral("en"); }

    // Language picker
    QString languageSystem() const override { return QStringLiteral("System default"); }
    QString languageRussian() const override { return QStringLiteral("Русский"); }
    QString languageEnglish() const override { return QStringLiteral("English"); }

    // Time left before a subscription ends
    QString fmtInDays(qint64 n) const override { return plural(n, u"in %1 day", u"in %1 days"); }
    QString fmtInHours(qint64 n) const override { return plural(n, u"in %1 hour", u"in %1 hours"); }
    QString fmtInMinutes(qint64 n) const override { return plural(n, u"in %1 minute", u"in %1 minutes"); }

    // Display formats
    QString fmtExpired() const override { return QStringLiteral("Expired"); }
    QString fmtUntil(const QString& date) const override { return QStringLiteral("Until %1").arg(date); }
    QString fmtToday(const QString& time) const override { return QStringLiteral("today, %1").arg(time); }
    QString fmtYesterday(const QString& time) const override { return QStringLiteral("yesterday, %1").arg(time); }
    QString fmtTrafficOf(const QString& used, const QString& total, const QString& unit) const override
    {
        return QStringLiteral("%1 of %2 %3").arg(used, total, unit);
    }

    // Subscriptions
    QString subscriptionServers(qint64 n) const override
    {
        return plural(n, u"Subscription · %1 server", u"Subscription · %1 servers");
    }
    QString importSubscriptionAdded(qint64 n, const QString& title) const override
    {
        return plural(n, u"Subscription “%2”: %1 server", u"Subscription “%2”: %1 servers").arg(title);
    }
    QString importSubscriptionUpdated(qint64 n) const override
    {
        return plural(n, u"Subscription updated: %1 server", u"Subscription updated: %1 servers");
    }
    QString importSubscriptionLoadError(const QString& error) const override
    {
        return QStringLiteral("Failed to load subscription: %1").arg(error);
    }

    // A downloaded subscription that built no servers
    QString importNoSupportedServers() const override
    {
        return QStringLiteral("The subscription has no supported servers.");
    }
    QString importFormatEmpty() const override { return QStringLiteral("empty"); }
    QString importFormatUnknown() const override { return QStringLiteral("unknown format"); }
    QString importUnreadableFormat(const QString& format) const override
    {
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
    QString pingMs(qint64 ms) const override { return QStringLiteral("%1 ms").arg(ms); }
    QString selectedLabel() const override { return QStringLiteral("Selected"); }
    QString closeLabel() const override { return QStringLiteral("Close"); }

    // VPN engine
    QString vpnPermissionDenied() const override { return QStringLiteral("VPN permission denied"); }

    // Account service failures; {status} is the HTTP status code
    QString accountKeysFailed(qint64 status) const override { return QStringLiteral("Couldn't load keys (%1)").arg(status); }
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
        return QStringLiteral("the file was corrupted while downloading – please try again");
    }
    QString updateNoConnection() const override
    {
        return QStringLiteral("can't reach the update server – check your internet connection and tap “Update” again");
    }
    QString updateDownloadHttp(qint64 status) const override { return QStringLiteral("download: HTTP %1").arg(status); }
    QString updateBadFileName() const override { return QStringLiteral("the update's file name can't be used"); }
    QString updateInstallerNotStarted() const override { return QStringLiteral("couldn't start the installer"); }

    // Application state: imports and the automatic fallback
    QString importKeyUnsupported() const override { return QStringLiteral("Unsupported key format."); }
    QString importKeyUnrecognized() const override { return QStringLiteral("Couldn't recognize the key."); }
    QString importKeyAdded(const QString& name) const override { return QStringLiteral("Added: %1").arg(name); }
    QString importKeyServersAdded(qint64 n) const override { return QStringLiteral("Servers added: %1").arg(n); }
    QString serverSwitchedNotice(const QString& from, const QString& to) const override
    {
        return QStringLiteral("“%1” isn’t responding – switched to “%2”").arg(from, to);
    }

    // Application root
    QString signInUnavailable() const override
    {
        return QStringLiteral("Sign-in isn't available here – add a key with a link from the console");
    }

private:
    // The form for `n` with %1 replaced by n.
    static QString plural(qint64 n, QStringView one, QStringView other);
};

} // namespace norv
