/*
 * Checks that FocusHighlight turns its keyboard flag on for navigation keys and off on a pointer
 * press. The events go to an unrelated object, so the highlight has to see them without being
 * their target. The signal spy counts real flips only.
 */
#include <QCoreApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include "theme/focus_highlight.h"

using norv::FocusHighlight;

namespace {

void sendKey(QObject* target, int key)
{
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
    QCoreApplication::sendEvent(target, &press);
}

void sendClick(QObject* target)
{
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(1, 1), QPointF(1, 1), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QCoreApplication::sendEvent(target, &press);
}

} // namespace

TEST(FocusHighlightTest, KeyboardShowsRingsAndPointerHidesThem)
{
    FocusHighlight highlight;
    QObject anything;
    QSignalSpy changed(&highlight, &FocusHighlight::keyboardChanged);
    EXPECT_FALSE(highlight.keyboard());

    sendKey(&anything, Qt::Key_Tab);
    EXPECT_TRUE(highlight.keyboard());
    sendKey(&anything, Qt::Key_Down);
    EXPECT_TRUE(highlight.keyboard());
    // Tab turns the flag on and Down leaves it on, so only one change is emitted.
    EXPECT_EQ(changed.count(), 1);

    sendClick(&anything);
    EXPECT_FALSE(highlight.keyboard());

    // Holding a modifier for a pointer gesture is not keyboard navigation.
    sendKey(&anything, Qt::Key_Control);
    sendKey(&anything, Qt::Key_Shift);
    EXPECT_FALSE(highlight.keyboard());
    // Two changes in all: on from Tab, off from the click; Control and Shift add none.
    EXPECT_EQ(changed.count(), 2);
}
