#pragma once

#include <QObject>
#include <QtQml/qqmlregistration.h>

#include "app_icon_data.h"

class QQmlEngine;
class QJSEngine;

namespace norv {

// The outline icon set, named by shape.
class AppIcons : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

    Q_PROPERTY(norv::AppIconData person READ person CONSTANT)
    Q_PROPERTY(norv::AppIconData plus READ plus CONSTANT)
    Q_PROPERTY(norv::AppIconData radioWaves READ radioWaves CONSTANT)
    Q_PROPERTY(norv::AppIconData globe READ globe CONSTANT)
    Q_PROPERTY(norv::AppIconData bolt READ bolt CONSTANT)
    Q_PROPERTY(norv::AppIconData chevronRight READ chevronRight CONSTANT)
    Q_PROPERTY(norv::AppIconData chevronLeft READ chevronLeft CONSTANT)
    Q_PROPERTY(norv::AppIconData check READ check CONSTANT)
    Q_PROPERTY(norv::AppIconData moreDots READ moreDots CONSTANT)
    Q_PROPERTY(norv::AppIconData clipboard READ clipboard CONSTANT)
    Q_PROPERTY(norv::AppIconData shoppingBag READ shoppingBag CONSTANT)
    Q_PROPERTY(norv::AppIconData refresh READ refresh CONSTANT)
    Q_PROPERTY(norv::AppIconData externalLink READ externalLink CONSTANT)
    Q_PROPERTY(norv::AppIconData trash READ trash CONSTANT)
    Q_PROPERTY(norv::AppIconData clock READ clock CONSTANT)
    Q_PROPERTY(norv::AppIconData close READ close CONSTANT)
    Q_PROPERTY(norv::AppIconData arrowDown READ arrowDown CONSTANT)
    Q_PROPERTY(norv::AppIconData arrowUp READ arrowUp CONSTANT)
    Q_PROPERTY(norv::AppIconData routeArrows READ routeArrows CONSTANT)
    Q_PROPERTY(norv::AppIconData terminal READ terminal CONSTANT)
    Q_PROPERTY(norv::AppIconData copy READ copy CONSTANT)
    Q_PROPERTY(norv::AppIconData power READ power CONSTANT)
    Q_PROPERTY(norv::AppIconData gear READ gear CONSTANT)
    Q_PROPERTY(norv::AppIconData moon READ moon CONSTANT)
    Q_PROPERTY(norv::AppIconData monitor READ monitor CONSTANT)
    Q_PROPERTY(norv::AppIconData picture READ picture CONSTANT)
    // Not an icon of the set: the ring of the spinner.
    Q_PROPERTY(norv::AppIconData spinnerArc READ spinnerArc CONSTANT)
    Q_PROPERTY(QList<norv::AppIconData> all READ all CONSTANT)

public:
    static AppIcons* create(QQmlEngine*, QJSEngine*);

    static AppIconData person();
    static AppIconData plus();
    static AppIconData radioWaves();
    static AppIconData globe();
    static AppIconData bolt();
    static AppIconData chevronRight();
    static AppIconData chevronLeft();
    static AppIconData check();
    static AppIconData moreDots();
    static AppIconData clipboard();
    static AppIconData shoppingBag();
    static AppIconData refresh();
    static AppIconData externalLink();
    static AppIconData trash();
    static AppIconData clock();
    static AppIconData close();
    static AppIconData arrowDown();
    static AppIconData arrowUp();
    // Two opposed arrows (routing).
    static AppIconData routeArrows();
    // A prompt in a window (logs).
    static AppIconData terminal();
    // Two sheets (copy).
    static AppIconData copy();
    // The power symbol: a ring open at the top with a bar through the gap.
    static AppIconData power();
    // Settings: a toothed wheel round a hole.
    static AppIconData gear();
    // A crescent (colour scheme).
    static AppIconData moon();
    // A screen on a stand (scan the screen).
    static AppIconData monitor();
    // A framed landscape (an image file).
    static AppIconData picture();
    static AppIconData spinnerArc();
    static QList<AppIconData> all();

private:
    using QObject::QObject;
};

} // namespace norv
