#include "account_web.h"

#include <QQmlEngine>

#include "account_scope.h"
#include "dispatcher.h"
#include "features/subscriptions/subscription.h"

using namespace Qt::StringLiterals;

namespace norv {

QCoro::Task<void> buyKey(const QObject* context)
{
    return AccountScope::of(context).openConsole(u"/keys?create=1"_s);
}

QCoro::Task<void> openAccount(const QObject* context)
{
    return AccountScope::of(context).openConsole();
}

QCoro::Task<void> renewSubscription(const QObject* context, const Subscription* subscription)
{
    AccountController& account = AccountScope::of(context);
    return account.openConsole(account.renewPath(subscription ? std::optional(subscription->id) : std::nullopt));
}

AccountWeb* AccountWeb::create(QQmlEngine*, QJSEngine*)
{
    AccountWeb* web = &instance();
    QQmlEngine::setObjectOwnership(web, QQmlEngine::CppOwnership);
    return web;
}

AccountWeb& AccountWeb::instance()
{
    static auto* const web = new AccountWeb();
    return *web;
}

namespace {

// The shortcuts throw before their task exists when no scope is found.
template <typename Shortcut>
void start(Shortcut shortcut)
{
    try {
        toolkit::detach(shortcut());
    } catch (...) {
        toolkit::reportUncaughtError(std::current_exception());
    }
}

} // namespace

void AccountWeb::buyKey(QObject* context)
{
    start([context] { return norv::buyKey(context); });
}

void AccountWeb::openAccount(QObject* context)
{
    start([context] { return norv::openAccount(context); });
}

void AccountWeb::renewSubscription(QObject* context, const QVariant& subscriptionId)
{
    // Only the id matters to the renewal page; the path is worked out before
    // the task is returned, so the local record may go at once.
    const QString id = subscriptionId.isNull() ? QString() : subscriptionId.toString();
    std::optional<Subscription> subscription;
    if (!id.isEmpty()) {
        subscription.emplace();
        subscription->id = id;
    }
    start([&] { return norv::renewSubscription(context, subscription ? &*subscription : nullptr); });
}

} // namespace norv
