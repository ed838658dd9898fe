/*
 * Tests NotificationRules, where admit decides whether an event should become a desktop
 * notification, given a WindowView, and settle ends a condition so that it can be told again. An
 * event is matched by its kind, key and body: a new body is news, and keys keep subscriptions
 * apart. Some checks use fresh rules for each view; the others reuse one instance to test repeats.
 */
#include <gtest/gtest.h>

#include "features/shell/notification_rules.h"

using namespace Qt::StringLiterals;
using norv::DesktopEvent;
using norv::NotificationRules;
using norv::WindowView;
using Kind = DesktopEvent::Kind;

namespace {

// The three window states every kind is checked against, given as WindowView flag pairs.
constexpr WindowView kHidden{false, false};
constexpr WindowView kInBackground{true, false};
constexpr WindowView kActive{true, true};

// The title is fixed. Body and key are the parts the rules use to tell two events apart.
DesktopEvent event(Kind kind, const QString& body = u"text"_s, const QString& key = {})
{
    return {kind, key, u"title"_s, body};
}

} // namespace

TEST(NotificationRules, WhichEventsNotifyForEachStateOfTheWindow)
{
    struct Case {
        Kind kind;
        bool hidden, inBackground, active;
    };
    // The window shows all of these itself while active; a failed update
    // only matters while the window is out of sight.
    const QList<Case> cases{
        {Kind::keepsRunning, true, true, true},         {Kind::tunnelDropped, true, true, false},
        {Kind::serverSwitched, true, true, false},      {Kind::blocked, true, true, false},
        {Kind::subscriptionFailed, true, false, false},
    };
    // Each check uses a fresh NotificationRules, so what one view admitted can't suppress the next
    // check.
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.kind));
        EXPECT_EQ(NotificationRules().admit(event(c.kind), kHidden), c.hidden);
        EXPECT_EQ(NotificationRules().admit(event(c.kind), kInBackground), c.inBackground);
        EXPECT_EQ(NotificationRules().admit(event(c.kind), kActive), c.active);
    }
}

// settle without a key clears the tunnelDropped condition. settle with key "a" clears only that
// subscription, so "b" is still treated as told.
TEST(NotificationRules, OneNotificationPerEventUntilItsConditionEnds)
{
    NotificationRules rules;
    EXPECT_TRUE(rules.admit(event(Kind::tunnelDropped, u"core exited"_s), kHidden));
    EXPECT_FALSE(rules.admit(event(Kind::tunnelDropped, u"core exited"_s), kHidden)) << "told twice";
    EXPECT_TRUE(rules.admit(event(Kind::tunnelDropped, u"no route"_s), kHidden)) << "another reason is news";
    rules.settle(Kind::tunnelDropped);
    EXPECT_TRUE(rules.admit(event(Kind::tunnelDropped, u"no route"_s), kHidden)) << "dropped again";

    // Keys keep the subscriptions apart; settling one leaves the other told.
    EXPECT_TRUE(rules.admit(event(Kind::subscriptionFailed, u"500"_s, u"a"_s), kHidden));
    EXPECT_TRUE(rules.admit(event(Kind::subscriptionFailed, u"500"_s, u"b"_s), kHidden));
    rules.settle(Kind::subscriptionFailed, u"a"_s);
    EXPECT_TRUE(rules.admit(event(Kind::subscriptionFailed, u"500"_s, u"a"_s), kHidden));
    EXPECT_FALSE(rules.admit(event(Kind::subscriptionFailed, u"500"_s, u"b"_s), kHidden));
}

// The event is refused while the window is active, yet it still counts as told, so hiding the
// window later does not bring it back.
TEST(NotificationRules, AnEventSeenInTheWindowIsNotToldLater)
{
    NotificationRules rules;
    EXPECT_FALSE(rules.admit(event(Kind::blocked), kActive));
    EXPECT_FALSE(rules.admit(event(Kind::blocked), kHidden)) << "the same block, the window has been left";
}
