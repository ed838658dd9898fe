#pragma once

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include "l10n/app_localizations.h"

class QQmlEngine;
class QJSEngine;

namespace norv {

// The connection hero's numbers as text. `texts` is the catalogue in force
// (L10n.s): passing it makes a binding follow language changes.
class HeroFormat : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    static HeroFormat* create(QQmlEngine*, QJSEngine*);

    // "hh:mm:ss", hours unbounded.
    Q_INVOKABLE static QString elapsed(qint64 seconds, const norv::AppLocalizations* texts);
    // "12.3" / "12,3".
    Q_INVOKABLE static QString speed(double megabitsPerSecond, const norv::AppLocalizations* texts);

private:
    using QObject::QObject;
};

} // namespace norv
