#pragma once

#include <optional>

#include <QDateTime>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariantMap>
#include <QWindow>
#include <QtQml/qqmlregistration.h>

class QQmlEngine;
class QJSEngine;

namespace norv {

class AppLocalizations;

// The decisions of the navigation shells, kept out of QML so they can be
// tested: which shell and layout a width gets, what a server group shows
// and what the desktop page writes under its power button.
class ShellRules : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    static constexpr double kDesktopMinWidth = 900;
    static constexpr double kSideBySideMinWidth = 820;

    static ShellRules* create(QQmlEngine*, QJSEngine*);

    Q_INVOKABLE static bool isDesktopWidth(double width) { return width >= kDesktopMinWidth; }
    // The VPN page puts hero and servers panel side by side from this width.
    Q_INVOKABLE static bool isSideBySide(double width) { return width >= kSideBySideMinWidth; }

    // Whether anyone can see an item: shown, in a window neither minimised
    // nor hidden. Timers and endless animations rest while it is not.
    Q_INVOKABLE static bool isOnScreen(bool visible, int windowVisibility)
    {
        return visible && windowVisibility != QWindow::Minimized && windowVisibility != QWindow::Hidden;
    }

    // Automatic selection speaks for a group only when the selected server
    // is one of its own.
    Q_INVOKABLE static bool autoHolds(const QString& groupSubscriptionId, const QString& selectedSubscriptionId,
                                      bool autoSelect);
    Q_INVOKABLE static bool showsAutoRow(const QString& groupSubscriptionId, int profileCount);
    Q_INVOKABLE static bool rowSelected(bool autoHolds, const QString& profileId, const QString& selectedId);
    Q_INVOKABLE static bool showsGroupHeader(const QString& title, const QString& subscriptionId);
    // A lone subscription needs no title of its own.
    Q_INVOKABLE static QString groupTitle(const QString& title, int subscriptionCount);

    // The subscription the servers panel summarises: the selected server's,
    // else the first one; empty when there is none.
    Q_INVOKABLE static QString summarySubscriptionId(const QString& selectedSubscriptionId,
                                                     const QStringList& subscriptionIds);
    // "Title · until …" (the date part in lower case, only with a known expiry).
    static QString summaryText(const QString& title, const std::optional<QDateTime>& expiresAt,
                               const QDateTime& now);
    // Same, from the application state's subscription info.
    Q_INVOKABLE static QString summaryOf(const QVariantMap& subscriptionInfo);

    // Under the desktop power button: nothing without a server, the auto
    // text when auto picks within a subscription, else the server's name.
    static QString heroDetail(const QVariantMap& selectedProfile, bool autoSelect, const AppLocalizations& texts);
    Q_INVOKABLE static QString heroDetailOf(const QVariantMap& selectedProfile, bool autoSelect);

    // From the application state's profile info ({name, protocol, host}).
    Q_INVOKABLE static QString displayName(const QVariantMap& profileInfo);
    // The country of the host's flag, else of the first flag in the name.
    Q_INVOKABLE static QString chipCode(const QVariantMap& profileInfo);

    // Opens the account's page of the web console; `context` finds the
    // account controller through its scope.
    Q_INVOKABLE static void openAccount(QObject* context);

private:
    using QObject::QObject;
};

} // namespace norv
