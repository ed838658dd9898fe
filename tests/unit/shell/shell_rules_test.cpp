#include <gtest/gtest.h>

#include "../profiles/interface_language.h"
#include "features/shell/shell_rules.h"
#include "l10n/app_localizations.h"
#include "l10n/l10n.h"

using namespace Qt::StringLiterals;
using norv::ShellRules;

namespace {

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

TEST(ShellRulesTest, HeroDetail)
{
    testsupport::InterfaceLanguage english(norv::AppLanguage::en);
    const auto& texts = norv::L10n::instance().s();
    const QVariantMap inSubscription{{u"id"_s, u"p1"_s},
                                     {u"name"_s, u"🇩🇪 Berlin  1"_s},
                                     {u"protocol"_s, u"vless"_s},
                                     {u"subscriptionId"_s, u"s1"_s}};
    const QVariantMap standalone{{u"id"_s, u"p2"_s}, {u"name"_s, u"Mine"_s}, {u"protocol"_s, u"vless"_s}};
    EXPECT_EQ(ShellRules::heroDetail({}, true, texts), QString());
    EXPECT_EQ(ShellRules::heroDetail(inSubscription, true, texts), u"via “Auto”"_s);
    EXPECT_EQ(ShellRules::heroDetail(inSubscription, false, texts), u"Berlin 1"_s);
    // A leftover auto flag does not speak for a server outside any subscription.
    EXPECT_EQ(ShellRules::heroDetail(standalone, true, texts), u"Mine"_s);
}

} // namespace
