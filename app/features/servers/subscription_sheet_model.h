#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

#include "state/app_state.h"

namespace norv {

// What the subscription sheet shows of one subscription and what it does
// with it: refresh, open the provider's site, delete. The view follows the
// state and the interface language.
class SubscriptionSheetModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(norv::AppState* appState READ appState WRITE setAppState NOTIFY appStateChanged)
    Q_PROPERTY(QString subscriptionId READ subscriptionId WRITE setSubscriptionId NOTIFY subscriptionIdChanged)
    // What ServerSheets::describeSubscription gives; null once the
    // subscription is gone.
    Q_PROPERTY(QVariant view READ view NOTIFY viewChanged)

public:
    explicit SubscriptionSheetModel(QObject* parent = nullptr);

    AppState* appState() const { return m_state; }
    void setAppState(AppState* state);
    QString subscriptionId() const { return m_subscriptionId; }
    void setSubscriptionId(const QString& id);
    QVariant view() const { return m_view; }

    // Each starts without waiting; a failure changes nothing on the sheet.
    Q_INVOKABLE void refresh();
    Q_INVOKABLE void remove();
    // The provider's site from the view; nothing without one.
    Q_INVOKABLE void openSite();

Q_SIGNALS:
    void appStateChanged();
    void subscriptionIdChanged();
    void viewChanged();

protected:
    // Where the view and the actions go; a scripted sheet stands in for
    // them in tests.
    virtual QVariant describe() const;
    virtual void startRefresh(const QString& subscriptionId);
    virtual void startRemove(const QString& subscriptionId);
    virtual void openUrl(const QString& url);
    // Reads the view again.
    void redraw();

private:
    QPointer<AppState> m_state;
    QString m_subscriptionId;
    QVariant m_view;
};

} // namespace norv
