#include <gtest/gtest.h>

#include "../profiles/interface_language.h"
#include "features/shell/shell_rules.h"
#include "l10n/app_localizations.h"
#include "l10n/l10n.h"

using namespace Qt::StringLiterals;
using norv::ShellRules;

namespace {

const QDateTime kNow = QDateTime(QDate(2025, 3, 7), QTime(12, 0), Qt::UTC);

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

TEST(ShellRulesTest, GroupAutoRowAndSelection)
{
    struct Case {
        const char* name;
        QString group;
        QString selectedSubscription;
        bool autoSelect;
        bool autoHolds;
    };
    const Case cases[] = {
        {"auto within the group", u"s1"_s, u"s1"_s, true, true},
        {"auto off", u"s1"_s, u"s1"_s, false, false},
        {"auto within another subscription", u"s1"_s, u"s2"_s, true, false},
        {"standalone group never holds auto", QString(), QString(), true, false},
        {"standalone server selected, auto flag left on", u"s1"_s, QString(), true, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ShellRules::autoHolds(c.group, c.selectedSubscription, c.autoSelect), c.autoHolds) << c.name;

    // With auto holding, not even the selected server's row reads "selected".
    EXPECT_FALSE(ShellRules::rowSelected(true, u"p1"_s, u"p1"_s));
    EXPECT_TRUE(ShellRules::rowSelected(false, u"p1"_s, u"p1"_s));
    EXPECT_FALSE(ShellRules::rowSelected(false, u"p2"_s, u"p1"_s));
    // Nothing selected: an id-less row must not match the empty selection.
    EXPECT_FALSE(ShellRules::rowSelected(false, QString(), QString()));

    EXPECT_FALSE(ShellRules::showsAutoRow(u"s1"_s, 1));
    EXPECT_TRUE(ShellRules::showsAutoRow(u"s1"_s, 2));
    EXPECT_FALSE(ShellRules::showsAutoRow(QString(), 5));
}

TEST(ShellRulesTest, GroupTitleAndHeader)
{
    // A lone subscription loses its title but keeps its header (for the actions button).
    const QString lone = ShellRules::groupTitle(u"Home"_s, 1);
    EXPECT_EQ(lone, QString());
    EXPECT_TRUE(ShellRules::showsGroupHeader(lone, u"s1"_s));
    EXPECT_EQ(ShellRules::groupTitle(u"Home"_s, 2), u"Home"_s);
    EXPECT_TRUE(ShellRules::showsGroupHeader(u"Individual keys"_s, QString()));
    EXPECT_FALSE(ShellRules::showsGroupHeader(QString(), QString()));
}

TEST(ShellRulesTest, SummaryConcernsTheSelectedServersSubscriptionElseTheFirst)
{
    const QStringList ids{u"a"_s, u"b"_s};
    EXPECT_EQ(ShellRules::summarySubscriptionId(u"b"_s, ids), u"b"_s);
    EXPECT_EQ(ShellRules::summarySubscriptionId(QString(), ids), u"a"_s);
    // A stale id (subscription just removed) falls back as well.
    EXPECT_EQ(ShellRules::summarySubscriptionId(u"gone"_s, ids), u"a"_s);
    EXPECT_EQ(ShellRules::summarySubscriptionId(u"a"_s, {}), QString());
}

TEST(ShellRulesTest, SummaryTextInBothLanguages)
{
    {
        testsupport::InterfaceLanguage english(norv::AppLanguage::en);
        EXPECT_EQ(ShellRules::summaryText(u"Home"_s, kNow.addDays(1), kNow), u"Home · until mar 8, 2025"_s);
        EXPECT_EQ(ShellRules::summaryText(u"Home"_s, kNow.addDays(-1), kNow), u"Home · expired"_s);
        EXPECT_EQ(ShellRules::summaryText(u"Home"_s, std::nullopt, kNow), u"Home"_s);
    }
    testsupport::InterfaceLanguage russian(norv::AppLanguage::ru);
    EXPECT_EQ(ShellRules::summaryText(u"Дом"_s, kNow.addDays(1), kNow), u"Дом · до 08.03.2025"_s);
}

TEST(ShellRulesTest, HeroDetail)
{
    testsupport::InterfaceLanguage english(norv::AppLanguage::en);
    const auto& texts = norv::L10n::instance().s();
    const QVariantMap inSubscription{
        {u"id"_s, u"p1"_s}, {u"name"_s, u"🇩🇪 Berlin  1"_s}, {u"protocol"_s, u"vless"_s}, {u"subscriptionId"_s, u"s1"_s}};
    const QVariantMap standalone{{u"id"_s, u"p2"_s}, {u"name"_s, u"Mine"_s}, {u"protocol"_s, u"vless"_s}};
    EXPECT_EQ(ShellRules::heroDetail({}, true, texts), QString());
    EXPECT_EQ(ShellRules::heroDetail(inSubscription, true, texts), u"via “Auto”"_s);
    EXPECT_EQ(ShellRules::heroDetail(inSubscription, false, texts), u"Berlin 1"_s);
    // A leftover auto flag does not speak for a server outside any subscription.
    EXPECT_EQ(ShellRules::heroDetail(standalone, true, texts), u"Mine"_s);
}

TEST(ShellRulesTest, ChipCodeFromHostFlagElseName)
{
    EXPECT_EQ(ShellRules::chipCode({{u"name"_s, u"🇯🇵 Tokyo"_s}, {u"host"_s, u"1.2.3.4"_s}}), u"JP"_s);
    EXPECT_EQ(ShellRules::chipCode({{u"name"_s, u"Plain"_s}, {u"host"_s, u"example.com"_s}}), QString());
}

} // namespace
