/*
 * Finds the AppState held by the nearest AppStateScope above a QObject, both for C++ callers and
 * for the QML attached property `AppStateScope.appState`.
 */
#include "app_state_scope.h"

#include <stdexcept>

namespace norv {

AppState& AppStateScope::of(const QObject* context)
{
    const AppStateScope* scope = nearest<AppStateScope>(context);
    // A scope whose controller has not been set counts as missing, so the returned reference is
    // never bound to null.
    if (!scope || !scope->controller())
        throw std::logic_error("AppStateScope not found in widget tree.");
    return *scope->controller();
}

AppStateScopeAttached* AppStateScope::qmlAttachedProperties(QObject* object)
{
    return new AppStateScopeAttached(object);
}

AppStateScopeAttached::AppStateScopeAttached(QObject* attachee)
    : ControllerScopeAttached(attachee, [](const QObject* context) -> ControllerScope* {
          return ControllerScope::nearest<AppStateScope>(context);
      })
{
}

} // namespace norv
