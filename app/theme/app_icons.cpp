/*
 * Supplies the app's outline icons as value objects for QML. Each static method builds one
 * AppIconData from SVG path strings on the 24 x 24 grid and a stroke width, and all() gathers them
 * into one list. Icons are rebuilt on every call rather than cached, while create() hands out one
 * shared AppIcons object. Circles come from circle(), since path data has no circle command, and
 * the gear's outline is computed with trigonometry rather than written out.
 */
#include "app_icons.h"

#include <cmath>

#include <QQmlEngine>

using namespace Qt::StringLiterals;

namespace norv {
namespace {

// A full circle as two arcs (path data has no circle command).
QString circle(double cx, double cy, double r)
{
    // Starts at the left edge, arcs to the right edge with a relative move of 2r and back with
    // -2r, each half drawn with the large-arc flag. For example, circle(12, 8, 4) gives "M8 8a4 4
    // 0 1 0 8 0a4 4 0 1 0 -8 0z". Each arg() fills the lowest placeholder left, so both %3 become
    // the radius.
    return u"M%1 %2a%3 %3 0 1 0 %4 0a%3 %3 0 1 0 %5 0z"_s.arg(cx - r).arg(cy).arg(r).arg(2 * r).arg(-2 * r);
}

// Stroke widths differ per icon, so every caller passes one instead of taking the AppIconData
// default.
AppIconData icon(const QString& name, QStringList paths, qreal stroke)
{
    return AppIconData{name, std::move(paths), stroke};
}

} // namespace

AppIcons* AppIcons::create(QQmlEngine*, QJSEngine*)
{
    // One object for the whole process, never deleted, and each create() call returns it; marking
    // it C++-owned stops any QML engine from destroying it.
    static auto* const icons = new AppIcons();
    QQmlEngine::setObjectOwnership(icons, QQmlEngine::CppOwnership);
    return icons;
}

AppIconData AppIcons::person()
{
    return icon(u"person"_s, {circle(12, 8, 4), u"M4.5 20.5c0-3.6 3.4-6.5 7.5-6.5s7.5 2.9 7.5 6.5"_s}, 1.8);
}

AppIconData AppIcons::plus()
{
    return icon(u"plus"_s, {u"M12 5v14"_s, u"M5 12h14"_s}, 2.0);
}

AppIconData AppIcons::radioWaves()
{
    return icon(u"radioWaves"_s,
                {circle(12, 12, 1.6), u"M8.6 8.6a4.8 4.8 0 0 0 0 6.8"_s, u"M15.4 8.6a4.8 4.8 0 0 1 0 6.8"_s,
                 u"M5.6 5.6a9 9 0 0 0 0 12.8"_s, u"M18.4 5.6a9 9 0 0 1 0 12.8"_s},
                1.8);
}

AppIconData AppIcons::globe()
{
    return icon(u"globe"_s,
                {circle(12, 12, 9), u"M3.5 9h17"_s, u"M3.5 15h17"_s, u"M12 3c-2.4 2.5-3.6 5.5-3.6 9s1.2 6.5 3.6 9"_s,
                 u"M12 3c2.4 2.5 3.6 5.5 3.6 9s-1.2 6.5-3.6 9"_s},
                1.8);
}

AppIconData AppIcons::bolt()
{
    return icon(u"bolt"_s, {u"M13.5 2.5 4.5 13.5h7l-1 8 9-11h-7l1-8z"_s}, 1.8);
}

AppIconData AppIcons::chevronRight()
{
    return icon(u"chevronRight"_s, {u"M9 5.5l6.5 6.5-6.5 6.5"_s}, 2.0);
}

AppIconData AppIcons::chevronLeft()
{
    return icon(u"chevronLeft"_s, {u"M15 5.5 8.5 12l6.5 6.5"_s}, 2.2);
}

AppIconData AppIcons::check()
{
    return icon(u"check"_s, {u"M5 12.5l4.5 4.5L19 7.5"_s}, 2.2);
}

AppIconData AppIcons::moreDots()
{
    // Three dots drawn as radius-1 circles, which the stroke thickens into solid dots.
    return icon(u"moreDots"_s, {circle(5.5, 12, 1), circle(12, 12, 1), circle(18.5, 12, 1)}, 2.0);
}

AppIconData AppIcons::clipboard()
{
    return icon(
        u"clipboard"_s,
        {u"M8.5 4.5H7A2 2 0 0 0 5 6.5v13A2 2 0 0 0 7 21.5h10a2 2 0 0 0 2-2v-13a2 2 0 0 0-2-2h-1.5"_s,
         u"M10 2.5h4a1.5 1.5 0 0 1 1.5 1.5v1a1.5 1.5 0 0 1-1.5 1.5h-4A1.5 1.5 0 0 1 8.5 5V4A1.5 1.5 0 0 1 10 2.5z"_s,
         u"M9 12h6"_s, u"M9 16h4"_s},
        1.8);
}

AppIconData AppIcons::shoppingBag()
{
    return icon(u"shoppingBag"_s,
                {u"M5.5 7.5h13l1 12a2 2 0 0 1-2 2.2H6.5a2 2 0 0 1-2-2.2z"_s, u"M8.5 10V7a3.5 3.5 0 0 1 7 0v3"_s}, 1.8);
}

AppIconData AppIcons::refresh()
{
    return icon(u"refresh"_s,
                {u"M19.5 10.5A7.6 7.6 0 0 0 5.9 7.5"_s, u"M5.5 3.8v3.9h3.9"_s, u"M4.5 13.5a7.6 7.6 0 0 0 13.6 3"_s,
                 u"M18.5 20.2v-3.9h-3.9"_s},
                1.8);
}

AppIconData AppIcons::externalLink()
{
    return icon(u"externalLink"_s,
                {u"M18.5 13.5v5a2 2 0 0 1-2 2h-11a2 2 0 0 1-2-2v-11a2 2 0 0 1 2-2h5"_s, u"M14.5 3.5h6v6"_s,
                 u"M20.5 3.5l-9 9"_s},
                1.8);
}

AppIconData AppIcons::trash()
{
    return icon(u"trash"_s,
                {u"M4 6.5h16"_s, u"M9 6.5V4.5a1 1 0 0 1 1-1h4a1 1 0 0 1 1 1v2"_s,
                 u"M6 6.5l.9 12.6a2 2 0 0 0 2 1.9h6.2a2 2 0 0 0 2-1.9L18 6.5"_s, u"M10 10.5v6.5"_s, u"M14 10.5v6.5"_s},
                1.8);
}

AppIconData AppIcons::clock()
{
    return icon(u"clock"_s, {circle(12, 12, 9), u"M12 7v5l3.2 2"_s}, 1.8);
}

AppIconData AppIcons::close()
{
    return icon(u"close"_s, {u"M6.5 6.5l11 11"_s, u"M17.5 6.5l-11 11"_s}, 2.4);
}

AppIconData AppIcons::arrowDown()
{
    return icon(u"arrowDown"_s, {u"M12 4.5v15"_s, u"M6 13.5l6 6 6-6"_s}, 2.2);
}

AppIconData AppIcons::arrowUp()
{
    return icon(u"arrowUp"_s, {u"M12 19.5v-15"_s, u"M6 10.5l6-6 6 6"_s}, 2.2);
}

AppIconData AppIcons::routeArrows()
{
    return icon(u"routeArrows"_s,
                {u"M4.5 8h14"_s, u"M15 4.5 18.5 8 15 11.5"_s, u"M19.5 16h-14"_s, u"M9 12.5 5.5 16 9 19.5"_s}, 1.8);
}

AppIconData AppIcons::terminal()
{
    return icon(u"terminal"_s,
                {u"M5 3.5h14a2 2 0 0 1 2 2v13a2 2 0 0 1-2 2H5a2 2 0 0 1-2-2v-13a2 2 0 0 1 2-2z"_s, u"M7 9l3 3-3 3"_s,
                 u"M12.5 15.5H17"_s},
                1.8);
}

AppIconData AppIcons::copy()
{
    return icon(u"copy"_s,
                {u"M10 8.5h8.5a2 2 0 0 1 2 2V19a2 2 0 0 1-2 2H10a2 2 0 0 1-2-2v-8.5a2 2 0 0 1 2-2z"_s,
                 u"M16 8.5V5a2 2 0 0 0-2-2H5.5a2 2 0 0 0-2 2v8.5a2 2 0 0 0 2 2H8"_s},
                1.8);
}

AppIconData AppIcons::power()
{
    return icon(u"power"_s, {u"M12 3v8"_s, u"M7.2 6.2a7.8 7.8 0 1 0 9.6 0"_s}, 2.0);
}

AppIconData AppIcons::gear()
{
    // Eight flat-topped teeth: each step walks the root circle, climbs,
    // crosses the tooth top and comes back down.
    constexpr int teeth = 8;
    // The radius of the tooth tops and the radius of the root circle between teeth, both centred
    // on (12, 12).
    constexpr double outer = 9.5;
    constexpr double inner = 7.3;
    constexpr double pi = 3.14159265358979323846;
    const auto point = [](double radius, double angle) {
        // Coordinates are written with two fixed decimals, e.g. 19.10 for 12 + 7.3·cos(−0.236).
        return u"%1 %2"_s.arg(12 + radius * std::cos(angle), 0, 'f', 2).arg(12 + radius * std::sin(angle), 0, 'f', 2);
    };
    QString outline;
    for (int i = 0; i < teeth; ++i) {
        // Each tooth spans step = 2π/8 ≈ 0.785 rad around its centre angle. Its root points sit at
        // ±0.3 step and its top at ±0.17 step, so the top is narrower than the base. For i = 0
        // this gives M19.10 10.30, L21.42 10.74, L21.42 13.26, L19.10 13.70.
        const double centre = 2 * pi * i / teeth;
        const double step = 2 * pi / teeth;
        outline += (i == 0 ? u"M"_s : u"L"_s) + point(inner, centre - step * 0.3);
        outline += u"L"_s + point(outer, centre - step * 0.17);
        outline += u"L"_s + point(outer, centre + step * 0.17);
        outline += u"L"_s + point(inner, centre + step * 0.3);
    }
    // Closing joins the last tooth's root point back to the first, and the straight segments
    // between teeth walk the root circle.
    outline += u"z"_s;
    // The hub is a separate circle of radius 3 inside the outline.
    return icon(u"gear"_s, {outline, circle(12, 12, 3)}, 1.8);
}

AppIconData AppIcons::moon()
{
    return icon(u"moon"_s, {u"M20 14.5A8.5 8.5 0 1 1 9.5 4a6.8 6.8 0 0 0 10.5 10.5z"_s}, 1.8);
}

AppIconData AppIcons::monitor()
{
    return icon(
        u"monitor"_s,
        {u"M4 4.5h16a1.5 1.5 0 0 1 1.5 1.5v10a1.5 1.5 0 0 1-1.5 1.5H4A1.5 1.5 0 0 1 2.5 16V6A1.5 1.5 0 0 1 4 4.5z"_s,
         u"M8.5 21h7"_s, u"M12 17.5V21"_s},
        1.8);
}

AppIconData AppIcons::picture()
{
    return icon(
        u"picture"_s,
        {u"M5 3.5h14a1.5 1.5 0 0 1 1.5 1.5v14a1.5 1.5 0 0 1-1.5 1.5H5A1.5 1.5 0 0 1 3.5 19V5A1.5 1.5 0 0 1 5 3.5z"_s,
         circle(9, 9, 1.8), u"M20.5 15.5l-5-5L5 20.5"_s},
        1.8);
}

AppIconData AppIcons::spinnerArc()
{
    // A three-quarter arc: from the top point it sweeps clockwise through the right and bottom to
    // the left point, 9 units away on each axis.
    return icon(u"spinnerArc"_s, {u"M12 3a9 9 0 1 1-9 9"_s}, 2.4);
}

QList<AppIconData> AppIcons::all()
{
    // Builds every icon anew, in a fixed order; a new icon method appears in this list only when
    // it is added here.
    return {person(), plus(),     radioWaves(), globe(),       bolt(),        chevronRight(), chevronLeft(),
            check(),  moreDots(), clipboard(),  shoppingBag(), refresh(),     externalLink(), trash(),
            clock(),  close(),    arrowDown(),  arrowUp(),     routeArrows(), terminal(),     copy(),
            power(),  gear(),     moon(),       monitor(),     picture()};
}

} // namespace norv
