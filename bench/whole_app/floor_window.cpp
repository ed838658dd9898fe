// The floor of the whole-app figures: the least a Qt Quick Controls window
// costs here, built and started the way Norv_VPN is, with the same frame report
// as its instrumented twin.
#include <QGuiApplication>
#include <QQmlApplicationEngine>
#include <QQuickStyle>

#include "frame_report.h"

int main(int argc, char* argv[])
{
    QGuiApplication application(argc, argv);
    QQuickStyle::setStyle(QStringLiteral("Basic"));
    norv::FrameReport::startIfRequested();
    QQmlApplicationEngine engine;
    engine.load(QUrl(QStringLiteral("qrc:/NorvFloor/FloorWindow.qml")));
    if (engine.rootObjects().isEmpty())
        return 1;
    return QGuiApplication::exec();
}
