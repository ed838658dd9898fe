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
    static auto* const web = new AccountWeb();
    QQmlEngine::setObjectOwnership(web, QQmlEngine::CppOwnership);
    return web;
}

namespace {

// The shortcuts throw before their task exists when no scope is found.
void start(QCoro::Task<void> (*shortcut)(const QObject*), QQuickItem* context)
{
    try {
        toolkit::detach(shortcut(context));
    } catch (...) {
        toolkit::reportUncaughtError(std::current_exception());
    }
}

} // namespace

void AccountWeb::buyKey(QQuickItem* context)
{
    start(&norv::buyKey, context);
}

void AccountWeb::openAccount(QQuickItem* context)
{
    start(&norv::openAccount, context);
}

} // namespace norv
