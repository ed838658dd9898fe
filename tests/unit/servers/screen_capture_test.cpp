/*
 * Tests ScreenCapture::throughPortal against a fake screenshot portal served on a private D-Bus
 * session bus. FakeScreenshotPortal answers a Screenshot call with a request object path and saves
 * its picture to a file. Twenty milliseconds later it emits a Response signal on that path,
 * carrying the configured response code and the file's URI. SetUp starts the bus and skips the
 * test when no daemon is available. serve() must run before a capture to register the portal
 * object and its service name; the test that leaves it out covers the case where no portal is
 * present.
 */
#include <QDBusConnection>
#include <QDBusContext>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>
#include <QUrl>

#include <gtest/gtest.h>

#include "../profiles/interface_language.h"
#include "features/servers/screen_capture.h"
#include "private_bus.h"
#include "qr_images.h"
#include "test_support.h"
#include "utils/exception.h"

using namespace Qt::StringLiterals;
using norv::ScreenCapture;

namespace {

// Stands in for the screenshot portal: saves `picture` as the screenshot
// and answers the request the way the real one does, after its reply.
class FakeScreenshotPortal : public QObject, protected QDBusContext {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.portal.Screenshot")

public:
    // Set in SetUp; the delayed reply dereferences it, so it must stay valid until the signal is
    // sent.
    QDBusConnection* bus = nullptr;
    QString folder;
    QImage picture;
    // Sent as the code of the Request's Response signal. The tests use 0 for a picture, 1 for a
    // declined request and 2 for a failure, following the portal convention.
    uint response = 0;
    QVariantMap options;
    QString savedAt;

public Q_SLOTS:
    QDBusObjectPath Screenshot(const QString& parentWindow, const QVariantMap& requested)
    {
        Q_UNUSED(parentWindow);
        options = requested;
        // Builds the request path the way the portal does: the caller's unique bus name without
        // its leading ':' and with dots turned into underscores, followed by the caller's
        // handle_token. For example, ":1.42" becomes "1_42".
        QString sender = message().service().mid(1);
        sender.replace(u'.', u'_');
        const QString request = u"/org/freedesktop/portal/desktop/request/%1/%2"_s.arg(
            sender, requested.value(u"handle_token"_s).toString());
        savedAt = folder + u"/Screenshot.png"_s;
        picture.save(savedAt);
        // The signal is delayed so the method reply carrying the request path reaches the caller
        // before the Response signal does.
        QTimer::singleShot(20, this, [this, request] {
            QDBusMessage answer = QDBusMessage::createSignal(request, u"org.freedesktop.portal.Request"_s,
                                                             u"Response"_s);
            answer << response << QVariantMap{{u"uri"_s, QUrl::fromLocalFile(savedAt).toString()}};
            bus->send(answer);
        });
        return QDBusObjectPath(request);
    }
};

class ScreenshotPortalTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!bus.start())
            GTEST_SKIP() << "no private session bus (dbus-daemon)";
        portal.bus = &bus.desktop();
        portal.folder = pictures.path();
        portal.picture = testsupport::qrImage(u"vless://id@host:443#Home"_s);
    }

    void serve()
    {
        // ExportAllSlots publishes Screenshot under the interface named in Q_CLASSINFO.
        ASSERT_TRUE(bus.desktop().registerObject(u"/org/freedesktop/portal/desktop"_s, &portal,
                                                 QDBusConnection::ExportAllSlots));
        ASSERT_TRUE(bus.desktop().registerService(u"org.freedesktop.portal.Desktop"_s));
    }

    QString failure()
    {
        try {
            // Uses the same five-second limit as the successful case; an absent portal must fail
            // within it rather than hang.
            testsupport::runTask(ScreenCapture::throughPortal(bus.app(), std::chrono::seconds(5)));
        } catch (const norv::Exception& error) {
            return error.message();
        }
        return u"no failure"_s;
    }

    testsupport::InterfaceLanguage language{norv::AppLanguage::en};
    QTemporaryDir pictures;
    FakeScreenshotPortal portal;
    // Declared last, so it is destroyed first, before the portal object registered on it and the
    // picture folder.
    testsupport::PrivateBus bus;
};

} // namespace

TEST_F(ScreenshotPortalTest, TakesThePortalsPictureAndDeletesIt)
{
    serve();
    const QList<QImage> taken = testsupport::runTask(ScreenCapture::throughPortal(bus.app(), std::chrono::seconds(5)));
    ASSERT_EQ(taken.size(), 1);
    EXPECT_EQ(taken.first().size(), portal.picture.size());
    // The capture is requested as non-interactive.
    EXPECT_EQ(portal.options.value(u"interactive"_s), QVariant(false));
    // It may show a key: no copy stays behind.
    EXPECT_FALSE(QFile::exists(portal.savedAt));
}

TEST_F(ScreenshotPortalTest, DecliningIsQuietAndFailuresSaySo)
{
    serve();
    // Response 1 yields an empty list and no exception, while response 2 raises the generic
    // capture failure.
    portal.response = 1;
    EXPECT_TRUE(testsupport::runTask(ScreenCapture::throughPortal(bus.app(), std::chrono::seconds(5))).isEmpty());
    portal.response = 2;
    EXPECT_EQ(failure(), u"Couldn't take a picture of the screen"_s);
}

TEST_F(ScreenshotPortalTest, NoPortalOnTheBus)
{
    // serve() is not called, so no portal service name exists on the bus and the call must fail
    // with the same message as a portal error.
    EXPECT_EQ(failure(), u"Couldn't take a picture of the screen"_s);
}

#include "screen_capture_test.moc"
