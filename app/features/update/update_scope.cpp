#include "update_scope.h"

namespace norv {

UpdateScopeAttached::UpdateScopeAttached(QObject* attachee) : QObject(attachee), m_attachee(attachee)
{
    if (auto* item = qobject_cast<QQuickItem*>(attachee))
        connect(item, &QQuickItem::parentChanged, this, [this] { follow(true); });
}

UpdateController* UpdateScopeAttached::updateController()
{
    // Read first inside a binding: no notification while it is evaluated.
    if (!m_looked)
        follow(false);
    return m_scope ? m_scope->controller() : nullptr;
}

void UpdateScopeAttached::follow(bool notify)
{
    m_looked = true;
    UpdateScope* scope = ControllerScope::nearest<UpdateScope>(m_attachee);
    if (scope == m_scope)
        return;
    if (m_scope)
        disconnect(m_scope, nullptr, this, nullptr);
    m_scope = scope;
    if (m_scope)
        connect(m_scope, &ControllerScope::changed, this, &UpdateScopeAttached::changed);
    if (notify)
        Q_EMIT changed();
}

} // namespace norv
