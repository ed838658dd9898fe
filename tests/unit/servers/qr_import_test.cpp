/*
 * Tests the path from QR codes to imported keys in two layers. QrReader decodes single pictures,
 * lists of pictures and files into key texts, and throws a localized norv::Exception when it finds
 * no code. KeyImport sends each decoded text through a set of services supplied by the caller.
 * Library supplies those services as lambdas that record every text the importer receives, count
 * the second callback and return a scripted screen capture. The fixture attaches the shared
 * NoticeCenter host and empties its queue before each test, then detaches it afterwards, so
 * notices from one test do not carry into the next.
 */
#include <gtest/gtest.h>

#include <QClipboard>
#include <QGuiApplication>
#include <QSignalSpy>
#include <QTemporaryDir>

#include "../profiles/interface_language.h"
#include "features/servers/key_import.h"
#include "features/servers/qr_reader.h"
#include "qr_images.h"
#include "test_support.h"
#include "theme/notice_center.h"
#include "utils/exception.h"

using namespace Qt::StringLiterals;
using norv::ImportResult;
using norv::KeyImport;
using norv::QrReader;
using testsupport::qrImage;
using testsupport::sideBySide;

namespace {

const QString kHome = u"vless://0b1d2c3e-0000-4000-8000-000000000001@home.example:443?security=tls#Home"_s;
const QString kWork = u"trojan://secret@work.example:443#Work"_s;

// Runs the task to completion and returns the message of the norv::Exception it throws. A task
// that finishes without throwing returns the text "no failure", so an equality check on the
// expected message fails with a readable value. Exceptions of any other type propagate.
QString decodeFailure(QCoro::Task<QStringList> task)
{
    try {
        testsupport::runTask(std::move(task));
    } catch (const norv::Exception& error) {
        return error.message();
    }
    return u"no failure"_s;
}

// Every text is accepted unless it is listed as refused; pictures of the
// screen are what the test puts there.
struct Library {
    // Each text the import service received, in call order. Refused texts are included because the
    // service records a text before it checks for refusal.
    QStringList imported;
    QStringList refused;
    QList<QImage> screen;
    // Counts calls to the second, argument-free service callback.
    int probes = 0;

    // The three lambdas are brace-initialised by position, so their order must follow the member
    // order of KeyImport::Services: import one text, the counted callback, then screen capture. An
    // accepted text reports "Added: " plus the part after its last '#', so kHome gives "Added:
    // Home".
    KeyImport::Services services()
    {
        return {
            [this](QString text) -> QCoro::Task<ImportResult> {
                imported << text;
                if (refused.contains(text))
                    co_return ImportResult{false, u"Unsupported key format"_s};
                co_return ImportResult{true, u"Added: "_s + text.section(u'#', -1)};
            },
            [this] { ++probes; },
            [this]() -> QCoro::Task<QList<QImage>> { co_return screen; },
        };
    }
};

class QrImportTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // NoticeCenter is a process-wide singleton, so earlier tests may have left notices behind;
        // the loop dismisses them until current() is empty.
        notices().attachHost();
        while (!notices().current().isEmpty())
            notices().dismiss();
    }
    void TearDown() override { notices().detachHost(); }

    static norv::NoticeCenter& notices() { return *norv::NoticeCenter::instance(); }

    // Uses EXPECT rather than ASSERT so a failed save is reported, but the path is still returned
    // to the caller.
    QString save(const QImage& picture, const QString& name)
    {
        const QString path = dir.filePath(name);
        EXPECT_TRUE(picture.save(path));
        return path;
    }

    // Imports run asynchronously, so this polls until busy() clears and returns what waitUntil
    // reports; callers ASSERT on the result before they inspect it.
    bool settled(const KeyImport& keys)
    {
        return testsupport::waitUntil([&] { return !keys.busy(); });
    }

    // Pins the interface language to English so the message texts compared below match; one test
    // later switches to Russian.
    testsupport::InterfaceLanguage language{norv::AppLanguage::en};
    QTemporaryDir dir;
    Library library;
};

} // namespace

TEST_F(QrImportTest, DecodesEveryCodeInAPicture)
{
    EXPECT_EQ(QrReader::decode(qrImage(kHome)), QStringList{kHome});
    // Text around the key, as a provider may print it, is trimmed.
    EXPECT_EQ(QrReader::decode(qrImage(u"\n "_s + kWork + u" \n"_s)), QStringList{kWork});

    // Only the count and membership of the decoded texts are checked, not their order.
    const QStringList both = QrReader::decode(sideBySide({qrImage(kHome), qrImage(kWork)}));
    EXPECT_EQ(both.size(), 2);
    EXPECT_TRUE(both.contains(kHome) && both.contains(kWork)) << both.join(u' ').toStdString();
    // The same code twice is one text.
    EXPECT_EQ(QrReader::decode(sideBySide({qrImage(kHome), qrImage(kHome)})), QStringList{kHome});
    // Small on a large screen, as a code in a corner of the desktop.
    QImage screen(1920, 1080, QImage::Format_RGB32);
    screen.fill(QColor(0x30, 0x40, 0x50));
    // Draws the code near the bottom-right of a 1920x1080 frame with a dark fill, so the reader
    // must find a small code inside a large picture.
    QPainter(&screen).drawImage(1600, 760, qrImage(kHome, 200));
    EXPECT_EQ(QrReader::decode(screen), QStringList{kHome});
}

TEST_F(QrImportTest, SaysWhatIsWrongWithAPictureOrFile)
{
    // An all-white picture has no code, and decodeImages and decodeFiles must both report it with
    // the same message.
    QImage blank(400, 300, QImage::Format_RGB32);
    blank.fill(Qt::white);
    EXPECT_EQ(decodeFailure(QrReader::decodeImages({blank})), u"No QR code found in the picture"_s);
    EXPECT_EQ(decodeFailure(QrReader::decodeFiles({save(blank, u"blank.png"_s)})),
              u"No QR code found in the picture"_s);

    // The file has a picture extension but holds text. It must be reported by its file name in
    // curly quotes, exactly like a file that does not exist.
    QFile notes(dir.filePath(u"notes.png"_s));
    ASSERT_TRUE(notes.open(QIODevice::WriteOnly));
    notes.write("vless://not-a-picture\n");
    notes.close();
    EXPECT_EQ(decodeFailure(QrReader::decodeFiles({notes.fileName()})), u"“notes.png” is not a picture"_s);
    EXPECT_EQ(decodeFailure(QrReader::decodeFiles({dir.filePath(u"gone.png"_s)})), u"“gone.png” is not a picture"_s);

    // Codes found in one file are taken even when another is no picture.
    EXPECT_EQ(testsupport::runTask(QrReader::decodeFiles({notes.fileName(), save(qrImage(kWork), u"work.jpg"_s)})),
              QStringList{kWork});

    // Messages are localized when they are thrown, so after this switch the same failure comes
    // back in Russian.
    norv::L10n::instance().setLanguage(norv::AppLanguage::ru);
    EXPECT_EQ(decodeFailure(QrReader::decodeImages({blank})), u"На картинке не найден QR-код"_s);
}

TEST_F(QrImportTest, EveryCodeGoesThroughTheImportPath)
{
    // One picture file holding two codes is scanned together with a remote https URL. The URL adds
    // no texts and no error.
    const QString two = save(sideBySide({qrImage(kHome), qrImage(kWork)}), u"two.png"_s);
    KeyImport keys(library.services());
    QSignalSpy added(&keys, &KeyImport::added);

    keys.scanFiles({QUrl::fromLocalFile(two), QUrl(u"https://example.com/code.png"_s)});
    // scanFiles returns at once with busy set; decoding and importing continue asynchronously.
    EXPECT_TRUE(keys.busy());
    ASSERT_TRUE(settled(keys));
    EXPECT_EQ(library.imported.size(), 2);
    EXPECT_TRUE(library.imported.contains(kHome) && library.imported.contains(kWork));
    // For the whole batch, added is emitted once and the counted callback runs once, while each
    // imported key posts its own notice.
    EXPECT_EQ(added.size(), 1);
    EXPECT_EQ(library.probes, 1);
    EXPECT_TRUE(notices().current().contains(u"Added: Home"_s));
    EXPECT_TRUE(notices().current().contains(u"Added: Work"_s));
    EXPECT_TRUE(keys.error().isEmpty());
}

TEST_F(QrImportTest, ARefusedCodeStaysAsTheErrorWhileTheOthersAreAdded)
{
    library.refused = {kWork};
    // The screen capture returns two separate pictures, and the second one holds the code the
    // library refuses.
    library.screen = {qrImage(kHome), qrImage(kWork)};
    KeyImport keys(library.services());
    QSignalSpy added(&keys, &KeyImport::added);
    QSignalSpy failed(&keys, &KeyImport::failed);

    keys.scanScreen();
    ASSERT_TRUE(settled(keys));
    // Texts reach the import service in the same order as the captured pictures.
    EXPECT_EQ(library.imported, (QStringList{kHome, kWork}));
    // The refusal message stays as the error while Home's success notice is still shown. One
    // refusal makes the batch emit failed once and added not at all.
    EXPECT_EQ(keys.error(), u"Unsupported key format"_s);
    EXPECT_EQ(notices().current(), u"Added: Home"_s);
    EXPECT_EQ(failed.size(), 1);
    EXPECT_EQ(added.size(), 0);
}

TEST_F(QrImportTest, ScreenAndClipboardPictures)
{
    KeyImport keys(library.services());

    // Declined by the user: nothing happens and nothing is said.
    keys.scanScreen();
    ASSERT_TRUE(settled(keys));
    EXPECT_TRUE(library.imported.isEmpty());
    EXPECT_TRUE(keys.error().isEmpty());

    QImage desktop(1280, 800, QImage::Format_RGB32);
    desktop.fill(Qt::darkGray);
    // A plain grey desktop picture gives the no-code error rather than the silent outcome of a
    // declined capture.
    library.screen = {desktop};
    keys.scanScreen();
    ASSERT_TRUE(settled(keys));
    EXPECT_EQ(keys.error(), u"No QR code found in the picture"_s);

    // A picture on the clipboard, when it holds no text.
    QGuiApplication::clipboard()->setImage(sideBySide({qrImage(kWork)}));
    // submitClipboard returns true and decodes the clipboard picture because the clipboard holds
    // no text.
    EXPECT_TRUE(keys.submitClipboard());
    ASSERT_TRUE(settled(keys));
    EXPECT_EQ(library.imported, QStringList{kWork});
    EXPECT_TRUE(keys.error().isEmpty());
    // Clears the clipboard so the picture cannot affect later tests in the same process.
    QGuiApplication::clipboard()->clear();
}
