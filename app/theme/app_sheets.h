#pragma once

#include <QObject>
#include <QQmlComponent>
#include <QQuickItem>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

#include <QCoro/QCoroQmlTask>
#include <QCoro/QCoroTask>

class QQmlEngine;
class QJSEngine;

namespace norv {

// Modal bottom sheets over the scrim. A sheet's content is usually an
// AppSheet; it closes itself through the sheet frame it is given.
class AppSheets : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    static AppSheets* create(QQmlEngine*, QJSEngine*);

    // Shows `content` (created with `properties`) in a sheet on the window of
    // `context`; completes when the sheet has closed. Dismissible sheets
    // also close on a tap outside, Escape and a drag down.
    static QCoro::Task<void> showAppSheet(QQuickItem* context, QQmlComponent* content, QVariantMap properties = {},
                                          bool dismissible = true);

    // For QML: `AppSheets.show(item, component, {...}).then(() => ...)`.
    Q_INVOKABLE QCoro::QmlTask show(QQuickItem* context, QQmlComponent* content, const QVariantMap& properties = {},
                                    bool dismissible = true);

private:
    using QObject::QObject;
};

// Signals once when the sheet frame it watches has closed or gone.
class SheetCompletion : public QObject {
    Q_OBJECT

public:
    using QObject::QObject;

public Q_SLOTS:
    void finish();

Q_SIGNALS:
    void finished();

private:
    bool m_done = false;
};

} // namespace norv
