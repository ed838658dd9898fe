/*
 * Finds characters isWhiteSpace accepts and returns a fresh copy: trimWhiteSpace cuts them only
 * from both ends, while removeWhiteSpace drops them everywhere.
 */
#include "white_space.h"

namespace norv {

QString trimWhiteSpace(QStringView text)
{
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && isWhiteSpace(text[begin]))
        ++begin;
    while (end > begin && isWhiteSpace(text[end - 1]))
        --end;
    return text.sliced(begin, end - begin).toString();
}

QString removeWhiteSpace(QStringView text)
{
    QString result;
    result.reserve(text.size());
    for (QChar c : text)
        if (!isWhiteSpace(c))
            result.append(c);
    return result;
}

} // namespace norv
