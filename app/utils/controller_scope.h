#pragma once

#include <QPointer>
#include <QQuickItem>

namespace norv {

// An item that hands one controller down to the screens below it and says
// `changed` when the controller is replaced or notifies its listeners (its
// own `changed()` signal). Each controller has its own scope type on top.
class ControllerScope : public QQuickItem {
    Q_OBJECT

public:
    explicit ControllerScope(QQuickItem* parent = nullptr) : QQuickItem(parent) {}

    // The nearest scope of type Scope at or above `context`. Follows the
    // object tree first and the item tree where an object has no parent, so
    // that content of popups and sheets finds the scope that declared them.
    template <typename Scope>
    static Scope* nearest(const QObject* context)
    {
        for (const QObject* current = context; current; current = up(current)) {
            if (auto* scope = qobject_cast<Scope*>(const_cast<QObject*>(current)))
                return scope;
        }
        return nullptr;
    }

    QObject* controllerObject() const { return m_controller; }

Q_SIGNALS:
    void changed();

protected:
    void setControllerObject(QObject* controller);

private:
    static const QObject* up(const QObject* object);

    QPointer<QObject> m_controller;
};

// The attached object behind `SomeScope.someController` on any item: the
// controller of the nearest scope of one type above the item, looked up again
// when the item is moved. Says `changed` only when that controller is
// replaced; the controller's own notifications reach bindings directly.
class ControllerScopeAttached : public QObject {
    Q_OBJECT

public:
    using Finder = ControllerScope* (*)(const QObject* context);

    ControllerScopeAttached(QObject* attachee, Finder find);

Q_SIGNALS:
    void changed();

protected:
    QObject* controllerObject();

private:
    void moved(QQuickItem* parent);
    void follow();
    void recheck();

    QObject* m_attachee;
    Finder m_find;
    QPointer<ControllerScope> m_scope;
    QPointer<QObject> m_controller;
};

} // namespace norv
