#pragma once

#include <QtQml/qqmlregistration.h>

#include "update_controller.h"
#include "utils/controller_scope.h"

namespace norv {

// Hands the update controller down to the screens below it. The controller
// arrives once the root has created it; until then the scope holds none.
class UpdateScope : public ControllerScope {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(norv::UpdateController* controller READ controller WRITE setController NOTIFY changed)

public:
    using ControllerScope::ControllerScope;

    UpdateController* controller() const { return qobject_cast<UpdateController*>(controllerObject()); }
    void setController(UpdateController* controller) { setControllerObject(controller); }

    // The controller of the nearest scope above `context`, or none.
    static UpdateController* maybeOf(const QObject* context)
    {
        const UpdateScope* scope = nearest<UpdateScope>(context);
        return scope ? scope->controller() : nullptr;
    }
};

} // namespace norv
