#pragma once

#include <QObject>
#include <QtQml/qqmlregistration.h>

class QQmlEngine;
class QJSEngine;

namespace norv {

class AppLocalizations;

// How a latency reads and which colour it takes.
class PingStyle : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    enum class Tone { Good, Fair, Bad };
    Q_ENUM(Tone)

    static PingStyle* create(QQmlEngine*, QJSEngine*);

    // Below 0: no answer (bad); 0-149 good; 150-399 fair; 400 and above bad.
    Q_INVOKABLE static norv::PingStyle::Tone toneFor(int ms);
    // "no response" below 0, else the number and the unit, from `texts`.
    Q_INVOKABLE static QString labelFor(int ms, const norv::AppLocalizations* texts);

private:
    using QObject::QObject;
};

} // namespace norv
