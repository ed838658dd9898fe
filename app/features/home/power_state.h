#pragma once

#include <QObject>
#include <QtQml/qqmlregistration.h>

namespace norv {

// What the power button shows, in this order.
enum class PowerState { off, connecting, on, empty };

// PowerState for QML, same order: Power.Off, Power.Connecting, Power.On, Power.Empty.
namespace Power {
Q_NAMESPACE
QML_ELEMENT
enum Look { Off, Connecting, On, Empty };
Q_ENUM_NS(Look)
} // namespace Power

} // namespace norv
