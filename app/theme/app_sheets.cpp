/*
 * Shows a QML component as a modal sheet and completes when that sheet has closed. The coroutine
 * creates a SheetFrame on the window of the context item, passing it the content and its
 * properties. It then opens the frame and waits on a SheetCompletion until the frame closes or is
 * destroyed. show hands the same coroutine to QML as a thenable task.
 */
#include "app_sheets.h"
#include "log_categories.h"

#include <QPointer>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>

#include <QCoro/QCoroQml>
#include <QCoro/QCoroSignal>

using namespace Qt::StringLiterals;

namespace norv {
namespace {

const QUrl kFrame(u"qrc:/Norv/theme/components/SheetFrame.qml"_s);

} // namespace

AppSheets* AppSheets::create(QQmlEngine*, QJSEngine*)
{
    // The lambda runs once, so QCoro's QML types are registered before the first and only instance
    // exists.
    static auto* const sheets = []() {
        QCoro::Qml::registerTypes();
        return new AppSheets();
    }();
    QQmlEngine::setObjectOwnership(sheets, QQmlEngine::CppOwnership);
    return sheets;
}

void SheetCompletion::finish()
{
    // A frame can both emit closed() and then be destroyed; m_done makes finished() fire at most
    // once.
    if (m_done)
        return;
    m_done = true;
    Q_EMIT finished();
}

QCoro::Task<void> AppSheets::showAppSheet(QQuickItem* context, QQmlComponent* content, QVariantMap properties,
                                          bool dismissible)
{
    // An item made in the same turn may not be in its window yet.
    if (context && !context->window()) {
        QPointer<QQuickItem> guard(context);
        // If no window arrives within one second, the wait still ends, and the check below rejects
        // the item.
        co_await qCoro(context, &QQuickItem::windowChanged, std::chrono::seconds(1));
        if (!guard)
            co_return;
    }
    QQmlEngine* engine = context ? qmlEngine(context) : nullptr;
    if (!engine || !context->window() || !content) {
        qCWarning(lcSheets) << "a sheet needs a shown item and its content";
        co_return;
    }
    QQmlComponent frameComponent(engine, kFrame);
    if (!frameComponent.isReady()) {
        qCWarning(lcSheets) << frameComponent.errorString();
        co_return;
    }
    // The window's content item becomes the parent so the sheet covers the whole window. The frame
    // is created in the item's own QML context.
    QObject* frame = frameComponent.createWithInitialProperties(
        {{u"parent"_s, QVariant::fromValue(context->window()->contentItem())},
         {u"dismissible"_s, dismissible},
         {u"content"_s, QVariant::fromValue(content)},
         {u"contentProperties"_s, properties}},
        qmlContext(context));
    if (!frame) {
        qCWarning(lcSheets) << frameComponent.errorString();
        co_return;
    }
    QPointer<QObject> guard(frame);
    SheetCompletion completion;
    // The string form is needed because closed() is declared in QML, not in C++.
    QObject::connect(frame, SIGNAL(closed()), &completion, SLOT(finish()));
    // If the frame is deleted without closing, this still ends the wait instead of leaving the
    // coroutine suspended forever.
    QObject::connect(frame, &QObject::destroyed, &completion, &SheetCompletion::finish);
    QMetaObject::invokeMethod(frame, "open");
    co_await qCoro(&completion, &SheetCompletion::finished);
    // The guard catches a frame that was already destroyed. deleteLater defers the deletion to the
    // event loop.
    if (guard)
        guard->deleteLater();
}

QCoro::QmlTask AppSheets::show(QQuickItem* context, QQmlComponent* content, const QVariantMap& properties,
                               bool dismissible)
{
    // showAppSheet takes the map by value, so the coroutine keeps its own copy after this caller's
    // reference is gone.
    return showAppSheet(context, content, properties, dismissible);
}

} // namespace norv
