// Dormant in this edition: the update controller on the channel "none" never asks for this sheet.
#pragma once

#include <QObject>
#include <QQuickItem>
#include <QtQml/qqmlregistration.h>

#include <QCoro/QCoroQmlTask>
#include <QCoro/QCoroTask>

class QQmlEngine;
class QJSEngine;

namespace norv {

class UpdateController;

// Opens the update sheet for `controller` on the window of `context` and
// completes when it has closed. A mandatory update cannot be dismissed.
QCoro::Task<void> showUpdateSheet(QQuickItem* context, UpdateController* controller);

// For QML: `UpdateSheets.show(item, controller).then(() => ...)`.
class UpdateSheets : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    static UpdateSheets* create(QQmlEngine*, QJSEngine*);

    Q_INVOKABLE QCoro::QmlTask show(QQuickItem* context, norv::UpdateController* controller);

private:
    using QObject::QObject;
};

} // namespace norv
