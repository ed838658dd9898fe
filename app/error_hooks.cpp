#include "error_hooks.h"

#include <QDebug>
#include <QQmlApplicationEngine>

#include "dispatcher.h"
#include "engine.h"

namespace norv {

void installFrameworkErrorHook(toolkit::Engine& engine)
{
    // The engine already prints its warnings the usual way; one debug line follows each.
    QObject::connect(&engine.qml(), &QQmlEngine::warnings, &engine.qml(), [](const QList<QQmlError>& errors) {
        for (const QQmlError& error : errors)
            qDebug().noquote() << QStringLiteral("QmlError: ") + error.toString();
    });
}

void installUncaughtErrorHook()
{
    toolkit::setUncaughtErrorHandler([](std::exception_ptr error, const QString& stack) {
        qDebug().noquote() << QStringLiteral("Uncaught error: ") + toolkit::describeException(error) + QLatin1Char('\n')
                                  + stack;
    });
}

} // namespace norv
