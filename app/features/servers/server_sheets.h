#pragma once

#include <QCoro/QCoroQmlTask>
#include <QCoro/QCoroTask>
#include <QObject>
#include <QString>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

#include "features/account/account_api.h"
#include "state/app_state.h"

class QQmlEngine;
class QJSEngine;
class QQuickItem;

namespace norv {

// Opens the add-server sheet over `context`; completes when it closes.
QCoro::Task<void> showAddServerSheet(QQuickItem* context);
// Opens the subscription sheet of one subscription; completes when it closes.
QCoro::Task<void> showSubscriptionSheet(QQuickItem* context, QString subscriptionId);
// Opens the location sheet for an account key and the subscription it feeds.
QCoro::Task<void> showLocationSheet(QQuickItem* context, AccountKey key, QString subscriptionId);

// The server sheets for QML, and the few platform and state calls their
// QML needs. `context` is the item a sheet is opened from: the scopes above
// it give the application state and the account.
class ServerSheets : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    static ServerSheets* create(QQmlEngine*, QJSEngine*);

    Q_INVOKABLE QCoro::QmlTask showAddServerSheet(QQuickItem* context);
    Q_INVOKABLE QCoro::QmlTask showSubscriptionSheet(QQuickItem* context, const QString& subscriptionId);
    // For the account key behind the subscription; nothing when it is unknown.
    Q_INVOKABLE QCoro::QmlTask showLocationSheet(QQuickItem* context, const QString& subscriptionId);

    // Opens the purchase page of the web console from `context`.
    Q_INVOKABLE void buyKey(QQuickItem* context);
    // Opens a link in the browser; a link that does not parse or open does nothing.
    Q_INVOKABLE static void openSite(const QString& link);

    // What the subscription sheet shows of a subscription (SubscriptionDetails
    // plus serverCount and refreshing); null once the subscription is gone.
    Q_INVOKABLE static QVariant describeSubscription(norv::AppState* state, const QString& subscriptionId);

private:
    using QObject::QObject;
};

} // namespace norv
