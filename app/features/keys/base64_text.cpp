/*
 * Decodes Base64 text in either alphabet into strictly valid UTF-8 text, giving none on any
 * failure.
 */
#include "base64_text.h"

#include <QByteArray>
#include <QStringDecoder>

namespace norv {

std::optional<QString> decodeUtf8Strict(QByteArrayView bytes)
{
    // Stateless, so hasError covers this input alone, including a sequence cut off at the end.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = decoder.decode(bytes);
    if (decoder.hasError())
        return std::nullopt;
    return text;
}

std::optional<QString> decodeBase64Padded(QStringView text)
{
    if (text.isEmpty())
        return std::nullopt;
    // Rounds the length up to a multiple of four and pre-fills the buffer with "=", so unpadded
    // input gets its padding; six characters become eight, the last two "=".
    const qsizetype padded = (text.size() + 3) / 4 * 4;
    QByteArray bytes(padded, '=');
    char* out = bytes.data();
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t u = text[i].unicode();
        if (u >= 0x80)
            return std::nullopt; // never part of the alphabet
        // URL-safe "-" and "_" become "+" and "/"; any other ASCII character is left for the
        // decoder to reject.
        out[i] = u == u'-' ? '+' : u == u'_' ? '/' : char(u);
    }
    const auto decoded = QByteArray::fromBase64Encoding(bytes, QByteArray::AbortOnBase64DecodingErrors);
    if (decoded.decodingStatus != QByteArray::Base64DecodingStatus::Ok)
        return std::nullopt;
    return decodeUtf8Strict(decoded.decoded);
}

} // namespace norv
