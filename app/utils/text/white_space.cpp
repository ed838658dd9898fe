/*
 * Trims or strips the characters isWhiteSpace accepts; trimmedView only narrows the view and
 * copies nothing.
 */
#include "white_space.h"

namespace norv {

QStringView trimmedView(QStringView text)
{
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && isWhiteSpace(text[begin]))
        ++begin;
    while (end > begin && isWhiteSpace(text[end - 1]))
        --end;
    return text.sliced(begin, end - begin);
}

QString trimWhiteSpace(QStringView text)
{
    return trimmedView(text).toString();
}

QString removeWhiteSpace(QStringView text)
{
    // Sized for text with no white space, then cut down to the characters kept.
    QString result(text.size(), Qt::Uninitialized);
    QChar* out = result.data();
    for (QChar c : text)
        if (!isWhiteSpace(c))
            *out++ = c;
    result.truncate(out - result.constData());
    return result;
}

} // namespace norv
