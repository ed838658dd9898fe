#pragma once

#include <QtQml/qqmlregistration.h>

#include "account_controller.h"
#include "utils/controller_scope.h"

namespace norv {

// Hands the account controller down to the screens below it.
class AccountScope : public ControllerScope {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(norv::AccountController* controller READ controller WRITE setController NOTIFY changed)

public:
    using ControllerScope::ControllerScope;

    AccountController* controller() const { return qobject_cast<AccountController*>(controllerObject()); }
    void setController(AccountController* controller) { setControllerObject(controller); }

    // The controller of the nearest scope above `context`; throws
    // std::logic_error when there is none.
    static AccountController& of(const QObject* context);
};

} // namespace norv
