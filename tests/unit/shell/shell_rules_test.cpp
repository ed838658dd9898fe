/*
 * Tests ShellRules' width thresholds and the rule that the window is on screen only when it is
 * shown and its state is Windowed or FullScreen.
 */
#include <gtest/gtest.h>

#include "features/shell/shell_rules.h"

using norv::ShellRules;

namespace {

// Desktop layout starts at exactly 900, and a fractional 899.5 is still below it. Side-by-side
// layout starts at 820.
TEST(ShellRulesTest, WidthThresholds)
{
    EXPECT_FALSE(ShellRules::isDesktopWidth(899));
    EXPECT_FALSE(ShellRules::isDesktopWidth(899.5));
    EXPECT_TRUE(ShellRules::isDesktopWidth(900));
    EXPECT_FALSE(ShellRules::isSideBySide(819));
    EXPECT_TRUE(ShellRules::isSideBySide(820));
}

TEST(ShellRulesTest, OnScreenOnlyWhenShownInAWindowThatShows)
{
    EXPECT_TRUE(ShellRules::isOnScreen(true, QWindow::Windowed));
    EXPECT_TRUE(ShellRules::isOnScreen(true, QWindow::FullScreen));
    EXPECT_FALSE(ShellRules::isOnScreen(false, QWindow::Windowed));
    EXPECT_FALSE(ShellRules::isOnScreen(true, QWindow::Minimized));
    EXPECT_FALSE(ShellRules::isOnScreen(true, QWindow::Hidden));
}

} // namespace
