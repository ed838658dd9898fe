/*
 * Finds the account controller held by the nearest AccountScope above a QML object, and builds the
 * attached object that looks up that same scope.
 */
#include "account_scope.h"

#include <stdexcept>

namespace norv {

AccountController& AccountScope::of(const QObject* context)
{
    const AccountScope* scope = nearest<AccountScope>(context);
    // A scope whose controller is unset counts as no scope at all.
    if (!scope || !scope->controller())
        throw std::logic_error("AccountScope not found in widget tree.");
    return *scope->controller();
}

AccountScopeAttached::AccountScopeAttached(QObject* attachee)
    : ControllerScopeAttached(attachee, [](const QObject* context) -> ControllerScope* {
          return ControllerScope::nearest<AccountScope>(context);
      })
{
}

} // namespace norv
