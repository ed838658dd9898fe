/*
 * Carries the fonts of a window's visible texts from one run to the next. remember walks the
 * window's item tree, keeps the distinct font strings of visible text items in first-seen order
 * and caps them at 32. A pool thread then rewrites the file, and only when its lines differ. On a
 * later start, remembered reads the file back into fonts, and warm measures text with each so its
 * engine exists before the first frame. The file is written through QSaveFile, so a reader sees
 * either the old list or the new one.
 */
#include "first_screen_fonts.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFontMetricsF>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSaveFile>
#include <QStandardPaths>
#include <QThreadPool>

using namespace Qt::StringLiterals;

namespace norv::FirstScreenFonts {
namespace {

// A first screen uses a handful of fonts; the limits keep a damaged file cheap.
constexpr qsizetype kMaxFonts = 32;
constexpr qint64 kMaxFileBytes = 8 * 1024;
constexpr int kMaxPixelSize = 256;

QStringList readLines(const QString& file)
{
    QFile in(file);
    // A missing file has size 0 and then fails to open, so both it and a file over 8 KiB give an
    // empty list.
    if (in.size() > kMaxFileBytes || !in.open(QIODevice::ReadOnly))
        return {};
    // Skipping empty parts drops the piece after the trailing newline that remember writes, so the
    // lines read back compare equal to the list written.
    return QString::fromUtf8(in.readAll()).split(u'\n', Qt::SkipEmptyParts);
}

void collect(const QQuickItem& item, QStringList& fonts)
{
    // A hidden item hides its whole subtree, so none of its descendants are visited.
    if (!item.isVisible())
        return;
    if (item.inherits("QQuickText")) {
        const QString font = item.property("font").value<QFont>().toString();
        if (!fonts.contains(font))
            fonts.append(font);
    }
    for (const QQuickItem* child : item.childItems())
        collect(*child, fonts);
}

} // namespace

QString defaultFile()
{
    return QStandardPaths::writableLocation(QStandardPaths::CacheLocation) + u"/first-screen-fonts"_s;
}

QList<QFont> remembered(const QString& file)
{
    QList<QFont> fonts;
    for (const QString& line : readLines(file)) {
        // The interface sizes its texts in pixels.
        QFont font;
        // pixelSize() is -1 for a font sized in points, so such lines are dropped along with
        // unparsable ones.
        if (font.fromString(line) && font.pixelSize() > 0 && font.pixelSize() <= kMaxPixelSize)
            fonts.append(font);
        if (fonts.size() == kMaxFonts)
            break;
    }
    return fonts;
}

void warm(const QList<QFont>& fonts)
{
    for (const QFont& font : fonts)
        QFontMetricsF(font).horizontalAdvance(u"Norv VPN 0123456789"_s);
}

void remember(const QQuickWindow& window, const QString& file)
{
    QStringList fonts;
    collect(*window.contentItem(), fonts);
    fonts = fonts.first(std::min(fonts.size(), kMaxFonts));
    QThreadPool::globalInstance()->start([fonts, file] {
        // The file already holds this exact list, so nothing is written.
        if (fonts == readLines(file))
            return;
        QDir().mkpath(QFileInfo(file).absolutePath());
        QSaveFile out(file);
        if (out.open(QIODevice::WriteOnly)) {
            out.write((fonts.join(u'\n') + u'\n').toUtf8());
            out.commit();
        }
    });
}

} // namespace norv::FirstScreenFonts
