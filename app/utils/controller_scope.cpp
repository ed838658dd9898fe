#include "controller_scope.h"

#include <QMetaMethod>

namespace norv {

const QObject* ControllerScope::up(const QObject* object)
{
    if (const QObject* parent = object->parent())
        return parent;
    const auto* item = qobject_cast<const QQuickItem*>(object);
    return item ? item->parentItem() : nullptr;
}

void ControllerScope::setControllerObject(QObject* controller)
{
    if (m_controller == controller)
        return;
    if (m_controller)
        disconnect(m_controller, nullptr, this, nullptr);
    m_controller = controller;
    if (m_controller) {
        const QMetaObject* meta = m_controller->metaObject();
        const QMetaMethod notifies = meta->method(meta->indexOfSignal("changed()"));
        const QMetaMethod relay = staticMetaObject.method(staticMetaObject.indexOfSignal("changed()"));
        if (notifies.isValid())
            connect(m_controller, notifies, this, relay);
    }
    Q_EMIT changed();
}

ControllerScopeAttached::ControllerScopeAttached(QObject* attachee, Finder find)
    : QObject(attachee), m_attachee(attachee), m_find(find)
{
    // Items get their parent after the attached object exists: look again
    // whenever the item is moved.
    if (auto* item = qobject_cast<QQuickItem*>(attachee))
        connect(item, &QQuickItem::parentChanged, this, &ControllerScopeAttached::moved);
}

void ControllerScopeAttached::moved(QQuickItem* parent)
{
    // Items lose their parent item while the items above them are destroyed,
    // scopes among them: looking up then would read half-destroyed objects.
    // Look on the next turn, when they are gone.
    if (parent)
        follow();
    else
        QMetaObject::invokeMethod(this, &ControllerScopeAttached::follow, Qt::QueuedConnection);
}

QObject* ControllerScopeAttached::controllerObject()
{
    // Not placed yet, or read first inside a binding: look without notifying
    // while the binding is evaluated.
    if (!m_scope) {
        m_scope = m_find(m_attachee);
        if (m_scope)
            connect(m_scope, &ControllerScope::changed, this, &ControllerScopeAttached::recheck);
        m_controller = m_scope ? m_scope->controllerObject() : nullptr;
    }
    return m_controller;
}

void ControllerScopeAttached::follow()
{
    ControllerScope* found = m_find(m_attachee);
    if (found != m_scope) {
        if (m_scope)
            disconnect(m_scope, nullptr, this, nullptr);
        m_scope = found;
        if (m_scope)
            connect(m_scope, &ControllerScope::changed, this, &ControllerScopeAttached::recheck);
    }
    recheck();
}

void ControllerScopeAttached::recheck()
{
    QObject* controller = m_scope ? m_scope->controllerObject() : nullptr;
    if (controller == m_controller)
        return;
    m_controller = controller;
    Q_EMIT changed();
}

} // namespace norv
