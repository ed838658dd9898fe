#pragma once

#include <optional>

#include <QCoro/QCoroTask>
#include <QObject>
#include <QString>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

class QQmlEngine;
class QJSEngine;

namespace norv {

struct Subscription;

// Web console shortcuts for screens. Each finds the account controller
// through AccountScope from `context` (throwing when there is none) and opens
// the console page in the browser.

// The page that creates a new key.
QCoro::Task<void> buyKey(const QObject* context);
// The account's key list.
QCoro::Task<void> openAccount(const QObject* context);
// The renewal page of the subscription's key, or the key list when its key is unknown.
QCoro::Task<void> renewSubscription(const QObject* context, const Subscription* subscription);

// For QML and for screen models: the shortcuts above, started without
// waiting. A missing scope or a failure goes to the uncaught-error hook.
class AccountWeb : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    static AccountWeb* create(QQmlEngine*, QJSEngine*);
    static AccountWeb& instance();

    Q_INVOKABLE void buyKey(QObject* context);
    Q_INVOKABLE void openAccount(QObject* context);
    // `subscriptionId`: the subscription whose key to renew; an empty text,
    // null or undefined when there is none (the key list opens).
    Q_INVOKABLE void renewSubscription(QObject* context, const QVariant& subscriptionId = {});

private:
    using QObject::QObject;
};

} // namespace norv
