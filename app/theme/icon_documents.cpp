/*
 * Builds the SVG text of an outline icon and keeps one renderer per icon identity and resolved
 * stroke width. The renderers live in a process-wide hash that is never emptied, so every painter
 * showing the same icon at the same width shares one document.
 */
#include "icon_documents.h"

#include <QHash>

using namespace Qt::StringLiterals;

namespace norv {
namespace {

using Key = std::pair<QString, qreal>;

QHash<Key, std::shared_ptr<QSvgRenderer>>& cache()
{
    static QHash<Key, std::shared_ptr<QSvgRenderer>> documents;
    return documents;
}

QString identity(const AppIconData& icon)
{
    // Icons of the set are known by name; others by their path data.
    return icon.name.isEmpty() ? icon.paths.join(QLatin1Char('\n')) : icon.name;
}

} // namespace

QByteArray IconDocuments::svg(const AppIconData& icon, qreal strokeWidth)
{
    QString text
        = uR"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 24 24" width="24" height="24" fill="none" stroke="#000000" stroke-width="%1" stroke-linecap="round" stroke-linejoin="round">)"_s
              .arg(strokeWidth);
    for (const QString& path : icon.paths)
        text += uR"(<path d="%1"/>)"_s.arg(path.toHtmlEscaped());
    text += u"</svg>"_s;
    return text.toUtf8();
}

std::shared_ptr<QSvgRenderer> IconDocuments::document(const AppIconData& icon, qreal strokeWidth)
{
    // The width is resolved before the key is built, so asking with 0 and asking with the icon's
    // own width reuse one entry.
    const qreal width = strokeWidth > 0 ? strokeWidth : icon.strokeWidth;
    const Key key{identity(icon), width};
    auto& documents = cache();
    if (auto found = documents.constFind(key); found != documents.constEnd())
        return found.value();
    auto renderer = std::make_shared<QSvgRenderer>(svg(icon, width));
    documents.insert(key, renderer);
    return renderer;
}

qsizetype IconDocuments::cachedCount()
{
    return cache().size();
}

} // namespace norv
