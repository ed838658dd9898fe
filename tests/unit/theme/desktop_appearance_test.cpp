/*
 * Checks DesktopAppearance, which reads the colour scheme and reduced-motion settings from the
 * settings portal over D-Bus and falls back to the application palette. The pure functions
 * schemeFromPortal and resolveDark are checked directly. PortalTest starts a private session bus,
 * exports FakePortal on one connection and builds DesktopAppearance on another, and announce sends
 * SettingChanged signals as the portal would. Reads are asynchronous, so tests poll with
 * testsupport::waitUntil; an optional file path lets one instance start from the scheme an earlier
 * one last saw.
 */
#include <QDBusConnection>
#include <QDBusContext>
#include <QDBusError>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QProcess>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include "private_bus.h"
#include "test_support.h"
#include "theme/desktop_appearance.h"

using namespace Qt::StringLiterals;
using norv::DesktopAppearance;
using Scheme = DesktopAppearance::ColorScheme;

namespace {

// Stands in for the settings portal: answers Read from a table and
// announces changes.
class FakePortal : public QObject, protected QDBusContext {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.portal.Settings")

public:
    // Keys are "namespace/key"; a missing key makes Read reply with an error.
    QHash<QString, QVariant> values;

public Q_SLOTS:
    // After sendErrorReply, Qt sends the error instead of a normal reply, so the returned empty
    // value is not delivered.
    QDBusVariant Read(const QString& nameSpace, const QString& key)
    {
        const auto found = values.constFind(nameSpace + u'/' + key);
        if (found == values.constEnd()) {
            sendErrorReply(u"org.freedesktop.portal.Error.NotFound"_s, u"no such key"_s);
            return {};
        }
        // Version 1 of the portal wraps the value twice.
        return QDBusVariant(QVariant::fromValue(QDBusVariant(found.value())));
    }

Q_SIGNALS:
    // Declared so ExportAllSignals exports it; the tests send the signal as a raw message through
    // announce instead of emitting it.
    void SettingChanged(const QString& nameSpace, const QString& key, const QDBusVariant& value);
};

// A private session bus for the test, ended when the test ends.
class PortalTest : public ::testing::Test {
protected:
    // Skips the test when the bus cannot start. service and client are two separate connections to
    // the same private bus.
    void SetUp() override
    {
        if (!bus.start())
            GTEST_SKIP() << "no private session bus (dbus-daemon)";
        service = &bus.desktop();
        client = &bus.app();
    }

    // The portal object is registered at the desktop path before the service name is claimed on
    // the same connection.
    void servePortal()
    {
        ASSERT_TRUE(service->registerObject(u"/org/freedesktop/portal/desktop"_s, &portal,
                                            QDBusConnection::ExportAllSlots | QDBusConnection::ExportAllSignals));
        ASSERT_TRUE(service->registerService(u"org.freedesktop.portal.Desktop"_s));
    }

    // The value is wrapped once in QDBusVariant so the signal carries a D-Bus variant as its third
    // argument.
    void announce(const QString& nameSpace, const QString& key, const QVariant& value)
    {
        QDBusMessage signal = QDBusMessage::createSignal(u"/org/freedesktop/portal/desktop"_s,
                                                         u"org.freedesktop.portal.Settings"_s, u"SettingChanged"_s);
        signal << nameSpace << key << QVariant::fromValue(QDBusVariant(value));
        ASSERT_TRUE(service->send(signal));
    }

    // Members are destroyed in reverse order, so the bus and its connections go before the portal
    // object.
    FakePortal portal;
    testsupport::PrivateBus bus;
    // Non-owning pointers into bus, set in SetUp.
    QDBusConnection* service = nullptr;
    QDBusConnection* client = nullptr;
};

} // namespace

// 1 is dark, 2 is light, any other unsigned value means no preference; nested variants are
// unwrapped, a string "1" is not accepted, and an invalid value gives no preference.
TEST(DesktopAppearanceTest, PortalValuesMapToSchemes)
{
    const std::vector<std::pair<QVariant, Scheme>> cases{
        {QVariant::fromValue(0u), Scheme::NoPreference},
        {QVariant::fromValue(1u), Scheme::Dark},
        {QVariant::fromValue(2u), Scheme::Light},
        {QVariant::fromValue(7u), Scheme::NoPreference},
        {QVariant::fromValue(QDBusVariant(QVariant::fromValue(QDBusVariant(QVariant::fromValue(1u))))), Scheme::Dark},
        {QVariant(u"1"_s), Scheme::NoPreference},
        {QVariant(), Scheme::NoPreference},
    };
    for (const auto& [value, scheme] : cases)
        EXPECT_EQ(DesktopAppearance::schemeFromPortal(value), scheme) << value.typeName();
}

// A dark or light preference decides; only with no preference does the palette's darkness decide.
TEST(DesktopAppearanceTest, PreferenceWinsOverPalette)
{
    EXPECT_TRUE(DesktopAppearance::resolveDark(Scheme::Dark, false));
    EXPECT_FALSE(DesktopAppearance::resolveDark(Scheme::Light, true));
    EXPECT_TRUE(DesktopAppearance::resolveDark(Scheme::NoPreference, true));
    EXPECT_FALSE(DesktopAppearance::resolveDark(Scheme::NoPreference, false));
}

TEST_F(PortalTest, ReadsThePreferenceAndFollowsChanges)
{
    portal.values[u"org.freedesktop.appearance/color-scheme"_s] = QVariant::fromValue(1u);
    servePortal();

    // The first read starts without blocking, so the scheme is NoPreference until the reply
    // arrives.
    DesktopAppearance appearance(*client);
    // Nothing is waited for in the constructor.
    EXPECT_EQ(appearance.colorScheme(), Scheme::NoPreference);
    ASSERT_TRUE(testsupport::waitUntil([&]() { return appearance.colorScheme() == Scheme::Dark; }));
    EXPECT_TRUE(appearance.prefersDark());
    EXPECT_FALSE(appearance.reduceMotion());

    QSignalSpy changed(&appearance, &DesktopAppearance::changed);
    // Once the initial read is in, the spy counts only later changes.
    announce(u"org.freedesktop.appearance"_s, u"color-scheme"_s, QVariant::fromValue(2u));
    ASSERT_TRUE(testsupport::waitUntil([&]() { return appearance.colorScheme() == Scheme::Light; }));
    EXPECT_FALSE(appearance.prefersDark());

    // Other settings of the same namespace change nothing.
    announce(u"org.freedesktop.appearance"_s, u"accent-color"_s, QVariant::fromValue(3u));
    // The animation change comes last, so waiting for reduceMotion also covers the accent-color
    // signal; the total of 2 is the scheme change and the animation change.
    announce(u"org.gnome.desktop.interface"_s, u"enable-animations"_s, false);
    ASSERT_TRUE(testsupport::waitUntil([&]() { return appearance.reduceMotion(); }));
    EXPECT_EQ(changed.count(), 2);
}

TEST_F(PortalTest, TheLastSchemeStandsInUntilThePortalAnswers)
{
    // The portal answers after the first frame: without the last answer a
    // dark desktop started light and faded to dark.
    QTemporaryDir folder;
    // The file sits in a subfolder not yet created.
    const QString memory = folder.filePath(u"cache/color-scheme"_s);
    portal.values[u"org.freedesktop.appearance/color-scheme"_s] = QVariant::fromValue(1u);
    servePortal();
    {
        // The first instance learns Dark from the portal and records it in the file.
        DesktopAppearance first(*client, memory);
        ASSERT_TRUE(testsupport::waitUntil([&]() { return first.colorScheme() == Scheme::Dark; }));
    }

    DesktopAppearance second(*client, memory);
    // The second starts from the recorded Dark before any reply.
    EXPECT_EQ(second.colorScheme(), Scheme::Dark);
    QSignalSpy changed(&second, &DesktopAppearance::changed);
    portal.values[u"org.freedesktop.appearance/color-scheme"_s] = QVariant::fromValue(2u);
    announce(u"org.freedesktop.appearance"_s, u"color-scheme"_s, QVariant::fromValue(2u));
    ASSERT_TRUE(testsupport::waitUntil([&]() { return second.colorScheme() == Scheme::Light; }));
    // The portal's first answer matched the remembered one: one signal, for
    // the real change.
    EXPECT_EQ(changed.count(), 1);

    // Without a preference on the portal the palette decides again.
    portal.values.clear();
    // The portal now answers NotFound, while the third instance starts from the Light recorded by
    // the second.
    DesktopAppearance third(*client, memory);
    EXPECT_EQ(third.colorScheme(), Scheme::Light);
    ASSERT_TRUE(testsupport::waitUntil([&]() { return third.colorScheme() == Scheme::NoPreference; }));
    // An instance on a connection to no bus, reading the same file, also starts at NoPreference.
    EXPECT_EQ(DesktopAppearance(QDBusConnection(u"none"_s), memory).colorScheme(), Scheme::NoPreference);
}

// An animation factor of 0 in the KDE settings means reduced motion; 1 clears it again.
TEST_F(PortalTest, ReducedMotionFromEitherDesktop)
{
    portal.values[u"org.kde.kdeglobals.KDE/AnimationDurationFactor"_s] = 0.0;
    servePortal();
    DesktopAppearance appearance(*client);
    ASSERT_TRUE(testsupport::waitUntil([&]() { return appearance.reduceMotion(); }));
    announce(u"org.kde.kdeglobals.KDE"_s, u"AnimationDurationFactor"_s, 1.0);
    ASSERT_TRUE(testsupport::waitUntil([&]() { return !appearance.reduceMotion(); }));
}

TEST_F(PortalTest, WithoutPortalThePaletteDecides)
{
    // No service on the bus: every read fails and the palette stays in charge.
    QPalette dark;
    dark.setColor(QPalette::Window, QColor(0x10, 0x10, 0x10));
    dark.setColor(QPalette::WindowText, Qt::white);
    QGuiApplication::setPalette(dark);
    DesktopAppearance appearance(*client);
    EXPECT_TRUE(appearance.prefersDark());
    // Gives the failed reads time to come back, then checks that nothing changed.
    QTest::qWait(200);
    EXPECT_EQ(appearance.colorScheme(), Scheme::NoPreference);
    EXPECT_TRUE(appearance.prefersDark());
    QGuiApplication::setPalette(QPalette());
    // Resetting the palette to the default light one flips prefersDark, as the palette alone
    // decides.
    EXPECT_FALSE(appearance.prefersDark());
}

#include "desktop_appearance_test.moc"
