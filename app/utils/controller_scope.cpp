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

} // namespace norv
