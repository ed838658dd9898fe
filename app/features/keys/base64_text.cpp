#include "base64_text.h"

#include <QByteArray>
#include <QStringDecoder>

namespace norv {

std::optional<QString> decodeUtf8Strict(QByteArrayView bytes)
{
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = decoder.decode(bytes);
    if (decoder.hasError())
        return std::nullopt;
    return text;
}

std::optional<QString> decodeBase64Padded(QStringView text)
{
    QByteArray bytes;
    bytes.reserve(text.size() + 3);
    for (QChar c : text) {
        const char16_t u = c.unicode();
        if (u >= 0x80)
            return std::nullopt; // never part of the alphabet
        bytes.append(u == u'-' ? '+' : u == u'_' ? '/' : char(u));
    }
    if (bytes.isEmpty())
        return std::nullopt;
    while (bytes.size() % 4 != 0)
        bytes.append('=');
    const auto decoded = QByteArray::fromBase64Encoding(bytes, QByteArray::AbortOnBase64DecodingErrors);
    if (decoded.decodingStatus != QByteArray::Base64DecodingStatus::Ok)
        return std::nullopt;
    return decodeUtf8Strict(decoded.decoded);
}

} // namespace norv
