// Dormant in this edition: the token paths (sync, locations, key moves, signed-in console); no token is supplied.
#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <utility>

#include <QCoro/QCoroTask>
#include <QDateTime>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <QtQml/qqmlregistration.h>

#include "account_api.h"

namespace norv {

class KvStore;

// What the account link needs from the application state: the ids of its
// subscriptions, whether a server is selected, and importing and removing
// subscriptions.
class AccountAppState {
public:
    struct ImportOutcome {
        bool success = false;
        QString message;
    };

    virtual ~AccountAppState() = default;

    // Ids of `subscriptions`, in list order.
    virtual QStringList subscriptionIds() const = 0;
    // Whether `selected` holds a server.
    virtual bool hasSelection() const = 0;
    virtual QCoro::Task<ImportOutcome> importSubscription(QString url, bool makeActive) = 0;
    virtual QCoro::Task<void> removeSubscription(QString id) = 0;
};

// Links the application to the user's service account: mirrors the account's
// keys into subscriptions, moves keys between locations and opens the web
// console signed in when it can.
class AccountController : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The application root creates the account controller")
    Q_PROPERTY(bool signedIn READ signedIn NOTIFY changed)
    Q_PROPERTY(bool syncing READ syncing NOTIFY changed)

public:
    static constexpr auto kKnownIdsKey = "account_subscription_ids";
    static constexpr auto kKeyBySubscriptionKey = "account_key_by_subscription";
    static constexpr auto kUserNameKey = "account_user_name";
    static constexpr auto kTokenEntry = "account_token";
    static constexpr std::chrono::seconds kSyncInterval{60};

    // Opens a URL in an external application; false when it could not.
    using UrlOpener = std::function<bool(const QUrl&)>;
    // Deletes an entry of the secure key store; failures are the store's to swallow.
    using SecretEraser = std::function<QCoro::Task<void>(QString entry)>;

    struct Options {
        // Account API base, "/api" included; empty for the built-in one.
        QString apiBase;
        std::chrono::milliseconds requestTimeout = AccountApi::kTimeout;
        // Web console base: scheme and host.
        QString consoleBase;
        UrlOpener opener;
        SecretEraser eraseSecret;
        std::function<QDateTime()> now;

        // The desktop browser, the desktop keyring, the built-in hosts.
        static Options desktop();
    };

    explicit AccountController(AccountAppState& appState, Options options = Options::desktop(),
                               QObject* parent = nullptr);
    ~AccountController() override;

    // Completes at once: nothing persisted is read back.
    QCoro::Task<void> load();
    // Never fails; see the log for its outcome.
    QCoro::Task<void> sync(bool force = false);
    QCoro::Task<QList<Location>> locations();
    QCoro::Task<void> changeLocation(qint64 keyId, QString locationKey);
    QCoro::Task<void> openConsole(QString path = QStringLiteral("/keys"));

    std::optional<qint64> keyIdFor(const QString& subscriptionId) const;
    std::optional<AccountKey> keyForSubscription(const QString& subscriptionId) const;
    Q_INVOKABLE bool isFromAccount(const QString& subscriptionId) const;
    // "/keys?renew=<key id>" when the subscription's key is known, else "/keys".
    QString renewPath(const std::optional<QString>& subscriptionId) const;

    bool signedIn() const { return m_token.has_value(); }
    bool syncing() const { return m_syncing; }
    const QStringList& knownSubscriptionIds() const { return m_known; }
    const std::optional<QDateTime>& lastSyncAt() const { return m_lastSyncAt; }
    const QList<AccountKey>& keys() const { return m_keys; }
    const AccountApi& api() const { return m_api; }

Q_SIGNALS:
    void changed();

private:
    friend class AccountControllerTestAccess;

    template <typename T>
    QCoro::Task<T> authed(std::function<QCoro::Task<T>(QString token)> operation);
    QCoro::Task<void> signOutLocally();
    void saveKnown();
    KvStore& prefs() const;
    void notify() { Q_EMIT changed(); }

    AccountAppState& m_appState;
    Options m_options;
    AccountApi m_api;
    std::optional<QString> m_token;
    QStringList m_known;
    // In the order of the last fetched keys.
    QList<std::pair<QString, qint64>> m_keyIdBySubscription;
    bool m_syncing = false;
    std::optional<QDateTime> m_lastSyncAt;
    QList<AccountKey> m_keys;
    // Turned false on destruction: running operations stop touching the object.
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

} // namespace norv
