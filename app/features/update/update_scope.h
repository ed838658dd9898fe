#pragma once

#include <QtQml/qqmlregistration.h>

#include "update_controller.h"
#include "utils/controller_scope.h"

namespace norv {

class UpdateScope;

// `UpdateScope.updateController` on any item: the controller of the nearest
// scope above it, or null.
class UpdateScopeAttached : public ControllerScopeAttached {
    Q_OBJECT
    QML_ANONYMOUS
    Q_PROPERTY(norv::UpdateController* updateController READ updateController NOTIFY changed)

public:
    explicit UpdateScopeAttached(QObject* attachee);

    UpdateController* updateController() { return qobject_cast<UpdateController*>(controllerObject()); }
};

// Hands the update controller down to the screens below it. The controller
// arrives once the root has created it; until then the scope holds none.
class UpdateScope : public ControllerScope {
    Q_OBJECT
    QML_ELEMENT
    QML_ATTACHED(norv::UpdateScopeAttached)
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

    static UpdateScopeAttached* qmlAttachedProperties(QObject* object) { return new UpdateScopeAttached(object); }
};

} // namespace norv
