#pragma once

#include <QString>
#include <QStringView>

namespace norv {

// White space in pasted keys and headers: Unicode spaces plus the byte-order
// mark, which editors and web pages like to leave around copied text.
inline bool isWhiteSpace(QChar c)
{
    return c.isSpace() || c.unicode() == 0xFEFF;
}

// The text without white space at either end, as a view into it.
QStringView trimmedView(QStringView text);
QString trimWhiteSpace(QStringView text);
QString removeWhiteSpace(QStringView text);

} // namespace norv
