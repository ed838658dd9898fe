#pragma once

#include <QtQml/qqmlregistration.h>

#include "app_state.h"
#include "utils/controller_scope.h"

namespace norv {

class AppStateScope;

// `AppStateScope.appState` on any item: the state of the nearest scope above it.
class AppStateScopeAttached : public ControllerScopeAttached {
    Q_OBJECT
    QML_ANONYMOUS
    Q_PROPERTY(norv::AppState* appState READ appState NOTIFY changed)

public:
    explicit AppStateScopeAttached(QObject* attachee);

    AppState* appState() { return qobject_cast<AppState*>(controllerObject()); }
};

// Hands the application state down to the screens below it.
class AppStateScope : public ControllerScope {
    Q_OBJECT
    QML_ELEMENT
    QML_ATTACHED(norv::AppStateScopeAttached)
    Q_PROPERTY(norv::AppState* controller READ controller WRITE setController NOTIFY changed)

public:
    using ControllerScope::ControllerScope;

    AppState* controller() const { return qobject_cast<AppState*>(controllerObject()); }
    void setController(AppState* state) { setControllerObject(state); }

    // The state of the nearest scope above `context`; throws std::logic_error
    // "AppStateScope not found in widget tree." when there is none.
    static AppState& of(const QObject* context);

    static AppStateScopeAttached* qmlAttachedProperties(QObject* object);
};

} // namespace norv
