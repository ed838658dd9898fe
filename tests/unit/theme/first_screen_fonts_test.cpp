/*
 * Checks that FirstScreenFonts records the fonts of a window's visible text items to a file and
 * reads back only plausible entries. The first test builds a QML tree under a window's content
 * item and calls remember. It then waits on the global thread pool before reading, so any write
 * remember queued there has finished. The second test writes crafted files directly and checks
 * that remembered filters them. It also feeds each result to warm.
 */
#include <memory>

#include <QFile>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QThreadPool>

#include <gtest/gtest.h>

#include "theme/first_screen_fonts.h"

using namespace Qt::StringLiterals;
namespace FirstScreenFonts = norv::FirstScreenFonts;

TEST(FirstScreenFontsTest, RemembersTheFontsOfVisibleTextsOnceEach)
{
    QQuickWindow window;
    QQmlEngine engine;
    QQmlComponent component(&engine);
    component.setData(R"(
        import QtQuick
        Item {
            Text { text: "a"; font.pixelSize: 21 }
            Text { text: "b"; font.pixelSize: 21 }
            Text { text: "c"; font.pixelSize: 17; font.bold: true }
            Text { text: "d"; font.pixelSize: 33; visible: false }
            Item { visible: false; Text { text: "e"; font.pixelSize: 44 } }
        })",
                      QUrl());
    const std::unique_ptr<QQuickItem> root(qobject_cast<QQuickItem*>(component.create()));
    ASSERT_TRUE(root) << component.errorString().toStdString();
    root->setParentItem(window.contentItem());

    const QTemporaryDir dir;
    const QString file = dir.filePath(u"cache/first-screen-fonts"_s);
    // The "cache" subdirectory does not exist in the fresh temporary directory, yet the read below
    // finds two fonts, so remember has to create it.
    FirstScreenFonts::remember(window, file);
    QThreadPool::globalInstance()->waitForDone();
    const QList<QFont> fonts = FirstScreenFonts::remembered(file);
    // "a" and "b" share one 21 px font and count once, "c" adds 17 px bold, "d" is hidden itself
    // and "e" sits under a hidden parent; the order follows the item tree.
    ASSERT_EQ(fonts.size(), 2);
    EXPECT_EQ(fonts[0].pixelSize(), 21);
    EXPECT_EQ(fonts[1].pixelSize(), 17);
    EXPECT_EQ(fonts[1].weight(), QFont::Bold);
}

TEST(FirstScreenFontsTest, ReadsOnlySensibleFontsFromTheFile)
{
    QFont body(u"Inter"_s);
    body.setPixelSize(15);
    QFont huge = body;
    huge.setPixelSize(5000);
    const QByteArray line = body.toString().toUtf8() + '\n';
    // Each case pairs file bytes with the expected count: unparsable lines are skipped, a 5000 px
    // size is dropped, 100 copies are capped at 32, and a 9000-byte file yields nothing even
    // though it ends with a valid line.
    const struct {
        const char* name;
        QByteArray bytes;
        qsizetype fonts;
    } cases[] = {
        {"one font", line, 1},
        {"garbled lines around it", "\x01\x02 ,,, \n" + line + "Inter,-1\n", 1},
        {"a size no screen uses", huge.toString().toUtf8(), 0},
        {"more fonts than a screen uses", line.repeated(100), 32},
        {"an oversized file", QByteArray(9000, ' ') + line, 0},
        {"an empty file", "", 0},
    };
    const QTemporaryDir dir;
    for (const auto& c : cases) {
        const QString file = dir.filePath(QString::fromLatin1(c.name));
        QFile out(file);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(c.bytes);
        out.close();
        EXPECT_EQ(FirstScreenFonts::remembered(file).size(), c.fonts) << c.name;
        // warm gets every result, the empty ones included.
        FirstScreenFonts::warm(FirstScreenFonts::remembered(file));
    }
    // A file that was never written reads as an empty list rather than failing.
    EXPECT_TRUE(FirstScreenFonts::remembered(dir.filePath(u"missing"_s)).isEmpty());
}
