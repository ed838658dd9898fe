#include <memory>

#include <QQmlComponent>
#include <QQmlEngine>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include "test_support.h"
#include "theme/notice_center.h"

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;
using norv::NoticeCenter;

TEST(NoticeCenterTest, BeforeTheFirstHostNoticesWaitAfterTheLastTheyAreDropped)
{
    // The key of the link that launched the app is imported before the
    // window shows; its notice once got lost.
    NoticeCenter center(50ms);
    center.show(u"waits"_s);
    EXPECT_TRUE(center.current().isEmpty());
    center.attachHost();
    EXPECT_EQ(center.current(), u"waits"_s);
    center.show(u"  "_s);
    center.show(u"shown"_s);
    EXPECT_TRUE(testsupport::waitUntil([&]() { return center.current() == u"shown"_s; }));
    center.detachHost();
    center.show(u"lost"_s);
    center.attachHost();
    EXPECT_TRUE(center.current().isEmpty());
}

TEST(NoticeCenterTest, NoticesQueueAndEachStaysItsTime)
{
    NoticeCenter center(80ms);
    center.attachHost();
    QStringList seen;
    QObject::connect(&center, &NoticeCenter::currentChanged, [&]() { seen << center.current(); });

    center.show(u"first"_s);
    center.show(u"second"_s);
    center.show(u"third"_s);
    EXPECT_EQ(center.current(), u"first"_s);
    EXPECT_EQ(center.pending(), 2);

    // The user dismisses the first; the second takes its place at once.
    center.dismiss();
    EXPECT_EQ(center.current(), u"second"_s);

    ASSERT_TRUE(testsupport::waitUntil([&]() { return center.current() == u"third"_s; }));
    ASSERT_TRUE(testsupport::waitUntil([&]() { return center.current().isEmpty(); }));
    EXPECT_EQ(seen, (QStringList{u"first"_s, u"second"_s, u"third"_s, QString()}));
}

// A notice that asks the user to do something stays until dismissed, and the
// ones behind it wait.
TEST(NoticeCenterTest, ANoticeThatStaysWaitsForTheUser)
{
    NoticeCenter center(20ms);
    center.attachHost();
    center.show(u"install the core"_s, true);
    center.show(u"later"_s);
    EXPECT_TRUE(center.currentStays());
    QTest::qWait(100);
    EXPECT_EQ(center.current(), u"install the core"_s);

    center.dismiss();
    EXPECT_EQ(center.current(), u"later"_s);
    EXPECT_FALSE(center.currentStays());
    ASSERT_TRUE(testsupport::waitUntil([&]() { return center.current().isEmpty(); }));
}

TEST(NoticeCenterTest, LastHostGoingAwayClearsEverything)
{
    NoticeCenter center(10s);
    center.attachHost();
    center.attachHost();
    center.show(u"a"_s);
    center.show(u"b"_s);
    center.detachHost();
    EXPECT_EQ(center.current(), u"a"_s);
    center.detachHost();
    EXPECT_TRUE(center.current().isEmpty());
    EXPECT_EQ(center.pending(), 0);
    center.detachHost(); // unbalanced: ignored
    center.show(u"c"_s);
    EXPECT_TRUE(center.current().isEmpty());
}

// What the user must not miss waits for a host, outlives its time and any
// host going away, and goes only when dismissed.
TEST(NoticeCenterTest, ANoticeUntilDismissedWaitsAndStays)
{
    NoticeCenter center(20ms);
    center.showUntilDismissed(u"kept"_s);
    EXPECT_TRUE(center.current().isEmpty());
    center.attachHost();
    EXPECT_EQ(center.current(), u"kept"_s);
    center.show(u"later"_s);
    QTest::qWait(100);
    EXPECT_EQ(center.current(), u"kept"_s);

    center.detachHost();
    EXPECT_TRUE(center.current().isEmpty());
    center.attachHost();
    EXPECT_EQ(center.current(), u"kept"_s);
    center.dismiss();
    EXPECT_TRUE(center.current().isEmpty()) << "the notice shown meanwhile went with its host";
}

TEST(NoticeCenterTest, QmlAndCppShareOneCenter)
{
    // Notices raised from C++ (the application root, controllers) must reach
    // the host that QML placed.
    QQmlEngine engine;
    engine.addImportPath(u"qrc:/"_s);
    QQmlComponent component(&engine);
    component.setData("import QtQml\nimport Norv\nQtObject { property QtObject center: NoticeCenter }", QUrl());
    std::unique_ptr<QObject> object(component.create());
    ASSERT_TRUE(object) << component.errorString().toStdString();
    EXPECT_EQ(object->property("center").value<QObject*>(), NoticeCenter::instance());
}
