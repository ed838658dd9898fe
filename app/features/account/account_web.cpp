#include "account_web.h"

#include "account_scope.h"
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

} // namespace norv
