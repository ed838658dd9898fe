/*
 * Keeps the app's subscriptions in step with the keys of a signed-in account and undoes them on
 * sign-out. sync fetches the keys with the token, asks planSync which subscription ids to add and
 * remove given what the app holds and m_known, applies that through AccountAppState, then records
 * the known ids and a subscription-to-key map and saves both to KvStore. authed, sync and
 * openConsole route an unauthorized answer into signOutLocally, which removes the account's
 * subscriptions, clears the token and the lists, and erases the keyring entry. Each coroutine
 * copies the shared m_alive flag before awaiting and checks it after, since the controller may be
 * destroyed during a wait.
 */
#include "account_controller.h"

#include <QCoro/QCoroSignal>
#include <QDesktopServices>
#include <QPointer>
#include <QSet>
#include <QTimer>

#include <qt6keychain/keychain.h>

#include "account_sync.h"
#include "dispatcher.h"
#include "storage/kv_store.h"
#include "utils/defaults.h"
#include "utils/exception.h"
#include "utils/logger.h"

using namespace Qt::StringLiterals;

namespace norv {

namespace {

// A missing or locked keyring may never answer; the sign-out does not wait for it.
constexpr std::chrono::seconds kKeyringWait{5};

// Returns once the delete job reports finished or kKeyringWait has passed, whichever comes first;
// the timer's context is the job, so the delayed start never runs on a destroyed job.
QCoro::Task<void> eraseFromKeyring(QString entry)
{
    QPointer<QKeychain::DeletePasswordJob> job = new QKeychain::DeletePasswordJob(u"com.norvvpn.app"_s);
    job->setKey(entry);
    // Started on the next turn so that the wait below is in place before any answer.
    QTimer::singleShot(0, job, [job] { job->start(); });
    co_await qCoro(job.get(), &QKeychain::Job::finished, kKeyringWait);
}

} // namespace

// The desktop set: the web console base, opening through the system's URL handler, keyring erasure
// and the wall clock.
AccountController::Options AccountController::Options::desktop()
{
    Options options;
    options.consoleBase = defaults::webConsoleBase();
    options.opener = [](const QUrl& url) { return QDesktopServices::openUrl(url); };
    options.eraseSecret = eraseFromKeyring;
    options.now = [] { return QDateTime::currentDateTime(); };
    return options;
}

AccountController::AccountController(AccountAppState& appState, Options options, QObject* parent)
    : QObject(parent), m_appState(appState), m_options(std::move(options)),
      m_api(m_options.apiBase, m_options.requestTimeout)
{
}

// Coroutines still suspended in sync, authed, changeLocation or signOutLocally see the cleared
// flag when they resume and stop before touching members.
AccountController::~AccountController()
{
    *m_alive = false;
}

KvStore& AccountController::prefs() const
{
    return KvStore::instance();
}

QCoro::Task<void> AccountController::load()
{
    co_return;
}

QCoro::Task<void> AccountController::sync(bool force)
{
    // m_syncing keeps two runs from overlapping: a call during a run returns at once instead of
    // waiting for it.
    if (!m_token || m_syncing)
        co_return;
    // secsTo is compared with kSyncInterval.count(): after a sync at 10:00:00 and a count of 300,
    // an unforced call at 10:04:59 returns and one at 10:05:00 runs.
    if (!force && m_lastSyncAt && m_lastSyncAt->secsTo(m_options.now()) < kSyncInterval.count())
        co_return;
    const auto alive = m_alive;
    // The token is copied first because a sign-out may reset m_token while the request is awaited.
    const QString token = *m_token;
    m_syncing = true;
    notify();

    bool unauthorized = false;
    try {
        const QList<AccountKey> keys = co_await m_api.keys(token);
        if (!*alive)
            co_return;
        const QStringList ids = m_appState.subscriptionIds();
        const SyncPlan plan = planSync(QSet<QString>(ids.begin(), ids.end()), keys, m_known);
        for (const QString& url : plan.toAdd) {
            // A new subscription is selected only when nothing is selected yet; a failed import is
            // logged and the remaining ones still run.
            const auto outcome = co_await m_appState.importSubscription(url, !m_appState.hasSelection());
            if (!*alive)
                co_return;
            if (!outcome.success)
                logVpnError(u"Аккаунт: подписка не добавилась – "_s + outcome.message);
        }
        for (const QString& id : plan.toRemove) {
            co_await m_appState.removeSubscription(id);
            if (!*alive)
                co_return;
        }
        // The known ids and key map are replaced only after all adds and removes; an exception
        // earlier leaves the previous ones saved.
        m_known = plan.known;
        m_keyIdBySubscription.clear();
        // Several keys may share one subscription id: the later key's id wins, and the list keeps
        // first-seen order.
        for (const AccountKey& key : keys) {
            const QString id = key.subscriptionId();
            const auto same = std::find_if(m_keyIdBySubscription.begin(), m_keyIdBySubscription.end(),
                                           [&id](const auto& entry) { return entry.first == id; });
            if (same != m_keyIdBySubscription.end())
                same->second = key.id;
            else
                m_keyIdBySubscription.append({id, key.id});
        }
        m_keys = keys;
        saveKnown();
        // Only a successful run records the time, so a failed sync is retried by the next unforced
        // call.
        m_lastSyncAt = m_options.now();
        logVpnInfo(u"Аккаунт: ключей %1, добавлено %2, убрано %3"_s.arg(keys.size())
                       .arg(plan.toAdd.size())
                       .arg(plan.toRemove.size()));
    } catch (const AccountUnauthorized&) {
        if (!*alive)
            co_return;
        logVpnInfo(u"Аккаунт: устройство отозвано, выходим"_s);
        // The revoked token is only flagged here; the sign-out is awaited after the handler, since
        // co_await may not appear inside a catch block.
        unauthorized = true;
    } catch (...) {
        if (!*alive)
            co_return;
        logVpnError(u"Аккаунт: синхронизация не удалась"_s, std::current_exception());
    }
    if (unauthorized) {
        try {
            co_await signOutLocally();
        } catch (...) {
            if (*alive)
                logVpnError(u"Аккаунт: синхронизация не удалась"_s, std::current_exception());
        }
    }
    if (!*alive)
        co_return;
    // Every path that reaches here clears m_syncing, failures included, so the next sync can
    // start.
    m_syncing = false;
    notify();
}

template <typename T>
QCoro::Task<T> AccountController::authed(std::function<QCoro::Task<T>(QString token)> operation)
{
    // Without a token the call fails as unauthorized at once, with no request and no sign-out.
    if (!m_token)
        throw AccountUnauthorized::instance();
    const auto alive = m_alive;
    try {
        // Other exceptions pass straight to the caller; only an unauthorized answer is swallowed
        // so the sign-out can be awaited outside the handler.
        co_return co_await operation(*m_token);
    } catch (const AccountUnauthorized&) {
    }
    // Only an unauthorized answer gets here.
    if (*alive)
        co_await signOutLocally();
    // Callers always see AccountUnauthorized after a sign-out, even when the controller was
    // destroyed meanwhile.
    throw AccountUnauthorized::instance();
}

QCoro::Task<QList<Location>> AccountController::locations()
{
    // Named and moved in: g++ 12 destroys temporaries of a co_await expression twice.
    std::function<QCoro::Task<QList<Location>>(QString)> operation = [this](QString token) {
        return m_api.locations(std::move(token));
    };
    co_return co_await authed<QList<Location>>(std::move(operation));
}

QCoro::Task<void> AccountController::changeLocation(qint64 keyId, QString locationKey)
{
    const auto alive = m_alive;
    std::function<QCoro::Task<void>(QString)> operation = [this, keyId, locationKey](QString token) {
        return m_api.changeLocation(std::move(token), keyId, locationKey);
    };
    co_await authed<void>(std::move(operation));
    // A successful move forces a sync past the throttle so the changed key is read back at once.
    if (*alive)
        co_await sync(true);
}

QCoro::Task<void> AccountController::signOutLocally()
{
    const auto alive = m_alive;
    // The loop runs over a copy, so m_known changing while each removal is awaited cannot disturb
    // it.
    const QStringList known = m_known;
    for (const QString& id : known) {
        co_await m_appState.removeSubscription(id);
        if (!*alive)
            co_return;
    }
    m_known.clear();
    m_keyIdBySubscription.clear();
    m_keys.clear();
    saveKnown();
    // Once the token is gone, sync and authed do nothing until a new token is set.
    m_token.reset();
    m_lastSyncAt.reset();
    try {
        // A failing erase is ignored; with the desktop options this wait lasts at most
        // kKeyringWait.
        co_await m_options.eraseSecret(QString::fromLatin1(kTokenEntry));
    } catch (...) {
        // Nothing to do about a keyring that cannot delete.
    }
    if (!*alive)
        co_return;
    prefs().remove(QString::fromLatin1(kUserNameKey));
    notify();
}

// Saves two JSON texts: the ids as an array such as ["a","b"] and the key map as an object such as
// {"a":42}.
void AccountController::saveKnown()
{
    nlohmann::ordered_json ids = nlohmann::ordered_json::array();
    for (const QString& id : m_known)
        ids.push_back(id.toStdString());
    nlohmann::ordered_json byId = nlohmann::ordered_json::object();
    for (const auto& [id, keyId] : m_keyIdBySubscription)
        byId[id.toStdString()] = keyId;
    prefs().setString(QString::fromLatin1(kKnownIdsKey), QString::fromStdString(ids.dump()));
    prefs().setString(QString::fromLatin1(kKeyBySubscriptionKey), QString::fromStdString(byId.dump()));
}

QCoro::Task<void> AccountController::openConsole(QString path)
{
    const auto alive = m_alive;
    std::optional<QUrl> url;
    bool unauthorized = false;
    // Without a token, or when no valid ticket comes back, the plain console address is opened
    // instead, for example consoleBase followed by "/keys".
    if (m_token) {
        try {
            const QString ticket = co_await m_api.webTicket(*m_token, path);
            const QUrl parsed(ticket, QUrl::StrictMode);
            // Only a web page may be opened from what the server sends.
            if (!parsed.isValid() || (parsed.scheme() != u"https"_s && parsed.scheme() != u"http"_s))
                throw Exception(u"The account link is not a web address"_s);
            url = parsed;
        } catch (const AccountUnauthorized&) {
            unauthorized = true;
        } catch (...) {
            if (*alive)
                logVpnError(u"Аккаунт: ссылка в кабинет не получена"_s, std::current_exception());
        }
        if (!*alive)
            co_return;
        // Signing out happens outside the handler; the plain console address is still opened
        // afterwards.
        if (unauthorized)
            co_await signOutLocally();
    }
    if (!url)
        url = QUrl(m_options.consoleBase + path);

    bool opened = false;
    try {
        opened = m_options.opener(*url);
    } catch (...) {
    }
    if (!opened)
        m_options.opener(*url);
}

std::optional<qint64> AccountController::keyIdFor(const QString& subscriptionId) const
{
    // A linear search over the pair list; an unknown id gives none.
    for (const auto& [id, keyId] : m_keyIdBySubscription) {
        if (id == subscriptionId)
            return keyId;
    }
    return std::nullopt;
}

std::optional<AccountKey> AccountController::keyForSubscription(const QString& subscriptionId) const
{
    // Both the map entry and a key in m_keys with that id are needed; either one missing gives
    // none.
    const std::optional<qint64> keyId = keyIdFor(subscriptionId);
    if (!keyId)
        return std::nullopt;
    for (const AccountKey& key : m_keys) {
        if (key.id == *keyId)
            return key;
    }
    return std::nullopt;
}

bool AccountController::isFromAccount(const QString& subscriptionId) const
{
    // Answers from m_known, which the last sync set and signOutLocally clears.
    return m_known.contains(subscriptionId);
}

QString AccountController::renewPath(const std::optional<QString>& subscriptionId) const
{
    // Key 42 gives "/keys?renew=42"; no subscription, or one without a key, gives "/keys".
    const std::optional<qint64> keyId = subscriptionId ? keyIdFor(*subscriptionId) : std::nullopt;
    return keyId ? u"/keys?renew=%1"_s.arg(*keyId) : u"/keys"_s;
}

} // namespace norv
