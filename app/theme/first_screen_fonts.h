#pragma once

#include <QFont>
#include <QList>
#include <QString>

class QQuickWindow;

namespace norv::FirstScreenFonts {

// The fonts of the window's first frame are remembered from one start to the
// next: their engines are then made while start-up waits for the window's
// types, and the first frame is spared that work.

// A small file in the cache location.
QString defaultFile();

// The fonts remembered in `file`: none when it is missing or oversized, and
// lines that do not read as a font of a sensible pixel size are skipped.
// Reads the file: any thread.
QList<QFont> remembered(const QString& file);

// Makes the engines of `fonts`. Main thread, once the application's fonts are
// registered.
void warm(const QList<QFont>& fonts);

// Remembers the fonts of the visible texts in `window`; the global thread pool
// rewrites `file`, and only when they changed. Main thread.
void remember(const QQuickWindow& window, const QString& file);

} // namespace norv::FirstScreenFonts
