#include "app_state_scope.h"

#include <stdexcept>

#include <QQuickItem>

namespace norv {

AppState& AppStateScope::of(const QObject* context)
{
    const AppStateScope* scope = nearest<AppStateScope>(context);
    if (!scope || !scope->controller())
        throw std::logic_error("AppStateScope not found in widget tree.");
    return *scope->controller();
}

AppStateScopeAttached* AppStateScope::qmlAttachedProperties(QObject* object)
{
    return new AppStateScopeAttached(object);
}

AppStateScopeAttached::AppStateScopeAttached(QObject* attachee)
    : QObject(attachee), m_attachee(attachee)
{
    // Items get their parent after the attached object exists: look again
    // whenever the item is moved.
    if (auto* item = qobject_cast<QQuickItem*>(attachee))
        QObject::connect(item, &QQuickItem::parentChanged, this, &AppStateScopeAttached::follow);
    follow();
}

void AppStateScopeAttached::follow()
{
    AppStateScope* found = ControllerScope::nearest<AppStateScope>(m_attachee);
    if (found != m_scope) {
        if (m_scope)
            QObject::disconnect(m_scope, nullptr, this, nullptr);
        m_scope = found;
        // The scope also relays every change of the state; only a new state matters here.
        if (m_scope)
            QObject::connect(m_scope, &ControllerScope::changed, this, &AppStateScopeAttached::recheck);
    }
    recheck();
}

void AppStateScopeAttached::recheck()
{
    AppState* state = m_scope ? m_scope->controller() : nullptr;
    if (state == m_state)
        return;
    m_state = state;
    Q_EMIT changed();
}

AppState* AppStateScopeAttached::appState() const
{
    if (m_scope)
        return m_scope->controller();
    // Not placed yet when first read: look without remembering.
    const AppStateScope* scope = ControllerScope::nearest<AppStateScope>(m_attachee);
    return scope ? scope->controller() : nullptr;
}

} // namespace norv
