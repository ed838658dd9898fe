/*
 * Loads the update sheet component and shows it as an app sheet bound to a controller, and exposes
 * this to QML through a singleton whose show returns an awaitable task.
 */
#include "update_sheet.h"

#include <QQmlComponent>
#include <QQmlEngine>

#include "theme/app_sheets.h"
#include "update_controller.h"

using namespace Qt::StringLiterals;

namespace norv {

QCoro::Task<void> showUpdateSheet(QQuickItem* context, UpdateController* controller)
{
    QQmlEngine* engine = context ? qmlEngine(context) : nullptr;
    // Without an engine or a controller nothing is shown, and the task completes at once.
    if (!engine || !controller)
        co_return;
    QQmlComponent component(engine, QUrl(u"qrc:/Norv/features/update/UpdateSheet.qml"_s));
    const QVariantMap properties{{u"controller"_s, QVariant::fromValue(controller)}};
    co_await AppSheets::showAppSheet(context, &component, properties, !controller->mandatory());
}

UpdateSheets* UpdateSheets::create(QQmlEngine* engine, QJSEngine* scriptEngine)
{
    // One instance for the process, built on the first call; C++ ownership keeps the QML engine
    // from deleting it.
    static auto* const sheets = [&]() {
        // Registers QmlTask, which `show` hands to QML.
        AppSheets::create(engine, scriptEngine);
        return new UpdateSheets();
    }();
    QQmlEngine::setObjectOwnership(sheets, QQmlEngine::CppOwnership);
    return sheets;
}

QCoro::QmlTask UpdateSheets::show(QQuickItem* context, UpdateController* controller)
{
    return showUpdateSheet(context, controller);
}

} // namespace norv
