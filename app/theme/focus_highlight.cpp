/*
 * Keeps one application-wide flag that tells whether the last input was a non-modifier key press
 * (true) or a mouse, touch or tablet press (false). It does this by filtering every event of the
 * application, and QML gets the same shared instance through create.
 */
#include "focus_highlight.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QQmlEngine>

namespace norv {
namespace {

bool isModifierOnly(int key)
{
    switch (key) {
    case Qt::Key_Shift:
    case Qt::Key_Control:
    case Qt::Key_Meta:
    case Qt::Key_Alt:
    case Qt::Key_AltGr:
    case Qt::Key_CapsLock:
    case Qt::Key_NumLock: return true;
    default: return false;
    }
}

} // namespace

FocusHighlight::FocusHighlight(QObject* parent) : QObject(parent)
{
    // Needs the application object to exist before the first instance() call.
    QCoreApplication::instance()->installEventFilter(this);
}

FocusHighlight* FocusHighlight::instance()
{
    static auto* const highlight = new FocusHighlight();
    return highlight;
}

FocusHighlight* FocusHighlight::create(QQmlEngine*, QJSEngine*)
{
    FocusHighlight* highlight = instance();
    QQmlEngine::setObjectOwnership(highlight, QQmlEngine::CppOwnership);
    return highlight;
}

bool FocusHighlight::eventFilter(QObject* watched, QEvent* event)
{
    switch (event->type()) {
    case QEvent::KeyPress:
        // Modifier keys alone leave the flag as it is, so holding Shift or Ctrl before a click
        // does not show focus rings.
        if (!isModifierOnly(static_cast<QKeyEvent*>(event)->key()))
            setKeyboard(true);
        break;
    case QEvent::MouseButtonPress:
    case QEvent::TouchBegin:
    case QEvent::TabletPress: setKeyboard(false); break;
    default: break;
    }
    // Returns the base result, so the filter only watches and never consumes an event.
    return QObject::eventFilter(watched, event);
}

void FocusHighlight::setKeyboard(bool keyboard)
{
    if (keyboard == m_keyboard)
        return;
    m_keyboard = keyboard;
    Q_EMIT keyboardChanged();
}

} // namespace norv
