#pragma once

#include <QtQml/qqmlregistration.h>

#include "account_controller.h"
#include "utils/controller_scope.h"

namespace norv {

// `AccountScope.accountController` on any item: the controller of the nearest
// scope above it, or null.
class AccountScopeAttached : public ControllerScopeAttached {
    Q_OBJECT
    QML_ANONYMOUS
    Q_PROPERTY(norv::AccountController* accountController READ accountController NOTIFY changed)

public:
    explicit AccountScopeAttached(QObject* attachee);

    AccountController* accountController() { return qobject_cast<AccountController*>(controllerObject()); }
};

// Hands the account controller down to the screens below it.
class AccountScope : public ControllerScope {
    Q_OBJECT
    QML_ELEMENT
    QML_ATTACHED(norv::AccountScopeAttached)
    Q_PROPERTY(norv::AccountController* controller READ controller WRITE setController NOTIFY changed)

public:
    using ControllerScope::ControllerScope;

    AccountController* controller() const { return qobject_cast<AccountController*>(controllerObject()); }
    void setController(AccountController* controller) { setControllerObject(controller); }

    // The controller of the nearest scope above `context`; throws
    // std::logic_error when there is none.
    static AccountController& of(const QObject* context);

    static AccountScopeAttached* qmlAttachedProperties(QObject* object) { return new AccountScopeAttached(object); }
};

} // namespace norv
