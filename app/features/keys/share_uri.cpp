/*
 * Splits a URI reference into views of its scheme, user-info, host, port, path, query and
 * fragment. ShareUri copies those views and lower-cases only the scheme and host.
 * ShareUriParts::parse takes the parts off in a fixed order: scheme first, then fragment, then
 * query, then the authority, which it hands to parseAuthority to check the host and port.
 * percentDecode keeps stray "%" signs, while percentDecodeStrict refuses them and malformed UTF-8.
 * Both decoders gather bytes in a stack buffer through appendUtf8 before turning them into text.
 */
#include "share_uri.h"

#include <algorithm>

#include <QHostAddress>
#include <QVarLengthArray>

#include "base64_text.h"
#include "decimal_text.h"

namespace norv {
namespace {

bool isAsciiLetter(char16_t c)
{
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z');
}

bool isAsciiDigit(char16_t c)
{
    return c >= u'0' && c <= u'9';
}

bool validScheme(QStringView scheme)
{
    // A scheme must start with a letter and then hold only letters, digits, "+", "-" or "."; so
    // "1x" or an empty scheme fails.
    if (scheme.isEmpty() || !isAsciiLetter(scheme[0].unicode()))
        return false;
    for (QChar c : scheme) {
        const char16_t u = c.unicode();
        if (!isAsciiLetter(u) && !isAsciiDigit(u) && u != u'+' && u != u'-' && u != u'.')
            return false;
    }
    return true;
}

// Characters a registered host name can never hold.
bool validRegName(QStringView host)
{
    for (QChar c : host) {
        const char16_t u = c.unicode();
        // Control characters, blank, DEL and any other Qt whitespace are refused; an empty host
        // passes, so "//:80" parses with an empty host.
        if (u < 0x21 || u == 0x7F || c.isSpace())
            return false;
        switch (u) {
        case u'<':
        case u'>':
        case u'"':
        case u'{':
        case u'}':
        case u'|':
        case u'\\':
        case u'^':
        case u'`':
        case u'[':
        case u']':
        case u'@': return false;
        default: break;
        }
    }
    return true;
}

std::optional<int> parsePort(QStringView text)
{
    // No port text means no port: "host:" parses with port -1 rather than failing.
    if (text.isEmpty())
        return -1;
    // At most five digits keeps value below 100000, so the int cannot overflow; leading zeros
    // count, so "000080" fails.
    if (text.size() > 5)
        return std::nullopt;
    int value = 0;
    for (QChar c : text) {
        if (!isAsciiDigit(c.unicode()))
            return std::nullopt;
        value = value * 10 + (c.unicode() - u'0');
    }
    if (value > 65535)
        return std::nullopt;
    return value;
}

bool parseAuthority(QStringView authority, ShareUriParts& uri)
{
    // The last "@" splits, so user-info may itself hold "@": "a@b@h" gives user-info "a@b" and
    // host "h".
    const qsizetype at = authority.lastIndexOf(u'@');
    QStringView hostPort = authority;
    if (at >= 0) {
        uri.userInfo = authority.first(at);
        hostPort = authority.sliced(at + 1);
    }
    QStringView portText;
    if (hostPort.startsWith(u'[')) {
        const qsizetype close = hostPort.indexOf(u']');
        if (close < 0)
            return false;
        const QStringView literal = hostPort.sliced(1, close - 1);
        if (QHostAddress(literal.toString()).protocol() != QAbstractSocket::IPv6Protocol)
            return false;
        uri.host = literal;
        const QStringView after = hostPort.sliced(close + 1);
        if (!after.isEmpty()) {
            // After "]" only nothing or ":port" may follow; "[::1]x" fails.
            if (!after.startsWith(u':'))
                return false;
            portText = after.sliced(1);
        }
    } else {
        // The first colon splits, so "h:1:2" leaves port text "1:2", which parsePort refuses.
        const qsizetype colon = hostPort.indexOf(u':');
        const QStringView host = colon < 0 ? hostPort : hostPort.first(colon);
        if (colon >= 0)
            portText = hostPort.sliced(colon + 1);
        if (!validRegName(host))
            return false;
        uri.host = host;
    }
    const auto port = parsePort(portText);
    if (!port)
        return false;
    uri.port = *port;
    return true;
}

// Short texts decode on the stack, without a heap block for the bytes.
using Utf8Bytes = QVarLengthArray<char, 512>;

void appendUtf8(Utf8Bytes& bytes, QStringView text)
{
    // Runs between escapes are nearly always ASCII: copied without a temporary.
    const qsizetype start = bytes.size();
    // Assumes every unit is ASCII and writes one byte each; on the first unit of 0x80 or above it
    // shrinks back to `start` and appends the whole run converted instead.
    bytes.resize(start + text.size());
    char* out = bytes.data() + start;
    for (QChar c : text) {
        if (c.unicode() >= 0x80) {
            bytes.resize(start);
            const QByteArray utf8 = text.toUtf8();
            bytes.append(utf8.constData(), utf8.size());
            return;
        }
        *out++ = char(c.unicode());
    }
}

} // namespace

std::optional<ShareUriParts> ShareUriParts::parse(QStringView text)
{
    ShareUriParts uri;
    QStringView rest = text;
    // The scheme search stops at "/", "?" or "#", so "a/b:c" has no scheme. A colon after text
    // that is not a valid scheme leaves the whole text as rest: "1x:y" is a path.
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        if (c == u'/' || c == u'?' || c == u'#')
            break;
        if (c == u':') {
            if (validScheme(text.first(i))) {
                uri.scheme = text.first(i);
                rest = text.sliced(i + 1);
            }
            break;
        }
    }
    // The fragment is cut first, so a "?" after "#" stays in the fragment.
    const qsizetype hash = rest.indexOf(u'#');
    if (hash >= 0) {
        uri.fragment = rest.sliced(hash + 1);
        rest = rest.first(hash);
    }
    const qsizetype question = rest.indexOf(u'?');
    if (question >= 0) {
        uri.query = rest.sliced(question + 1);
        rest = rest.first(question);
    }
    // The authority runs to the first "/", which stays in the path; "//h" leaves an empty path.
    // The query and fragment are already cut off.
    if (rest.startsWith(u"//")) {
        rest = rest.sliced(2);
        const qsizetype slash = rest.indexOf(u'/');
        const QStringView authority = slash < 0 ? rest : rest.first(slash);
        if (!parseAuthority(authority, uri))
            return std::nullopt;
        rest = slash < 0 ? QStringView() : rest.sliced(slash);
    }
    uri.path = rest;
    return uri;
}

std::optional<ShareUri> ShareUri::parse(QStringView text)
{
    const auto parts = ShareUriParts::parse(text);
    if (!parts)
        return std::nullopt;
    ShareUri uri;
    uri.scheme = parts->scheme.toString().toLower();
    uri.userInfo = parts->userInfo.toString();
    uri.host = parts->host.toString().toLower();
    uri.port = parts->port;
    uri.path = parts->path.toString();
    if (parts->query)
        uri.query = parts->query->toString();
    if (parts->fragment)
        uri.fragment = parts->fragment->toString();
    return uri;
}

QList<std::pair<QString, QString>> ShareUri::queryItems() const
{
    QList<std::pair<QString, QString>> items;
    if (!query)
        return items;
    // Empty pieces from "&&" are skipped. The split is at the first "=", so "a=b=c" gives "a" and
    // "b=c", and "a" alone gives an empty value.
    for (QStringView piece : QStringView(*query).tokenize(u'&')) {
        if (piece.isEmpty())
            continue;
        const qsizetype equals = piece.indexOf(u'=');
        if (equals < 0)
            items.emplace_back(percentDecode(piece, true), QString());
        else
            items.emplace_back(percentDecode(piece.first(equals), true), percentDecode(piece.sliced(equals + 1), true));
    }
    return items;
}

std::optional<QString> ShareUri::queryValue(QStringView name) const
{
    std::optional<QString> value;
    // Does not stop at the first match, so a later duplicate wins: "a=1&a=2" gives "2". The whole
    // query is decoded on each call.
    for (auto& [key, item] : queryItems())
        if (key == name)
            value = std::move(item);
    return value;
}

QString ShareUri::decodedFragment() const
{
    return fragment ? percentDecode(*fragment) : QString();
}

QString percentDecode(QStringView text, bool plusIsBlank)
{
    // With nothing to decode, the text is copied back unchanged.
    if (!text.contains(u'%') && !(plusIsBlank && text.contains(u'+')))
        return text.toString();
    Utf8Bytes bytes;
    bytes.reserve(text.size());
    qsizetype plain = 0; // start of the run of text not yet copied
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        if (c == u'+' && plusIsBlank) {
            appendUtf8(bytes, text.sliced(plain, i - plain));
            bytes.append(' ');
            plain = i + 1;
        } else if (c == u'%' && i + 2 < text.size() && hexDigitValue(text[i + 1].unicode()) >= 0
                   && hexDigitValue(text[i + 2].unicode()) >= 0) {
            appendUtf8(bytes, text.sliced(plain, i - plain));
            // Escaped bytes are appended raw, so "%C3%A9" gathers two bytes that fromUtf8 later
            // joins into one character.
            bytes.append(char(hexDigitValue(text[i + 1].unicode()) * 16 + hexDigitValue(text[i + 2].unicode())));
            i += 2;
            plain = i + 1;
        }
    }
    appendUtf8(bytes, text.sliced(plain));
    return QString::fromUtf8(bytes.constData(), bytes.size());
}

bool decodesToItself(QStringView text)
{
    return std::none_of(text.begin(), text.end(), [](QChar c) { return c == u'%' || c.isSurrogate(); });
}

std::optional<QString> percentDecodeStrict(QStringView text)
{
    // Non-empty text with no "%" and no surrogate comes back as a copy; anything else is rebuilt
    // byte by byte.
    if (!text.isEmpty() && decodesToItself(text))
        return text.toString();
    Utf8Bytes bytes;
    bytes.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] != u'%') {
            const qsizetype start = i;
            // Copies the whole run up to the next "%" in one appendUtf8 call.
            while (i + 1 < text.size() && text[i + 1] != u'%')
                ++i;
            appendUtf8(bytes, text.sliced(start, i - start + 1));
            continue;
        }
        // A "%" without two units after it fails the whole decode.
        if (i + 2 >= text.size())
            return std::nullopt;
        const int high = hexDigitValue(text[i + 1].unicode());
        const int low = hexDigitValue(text[i + 2].unicode());
        if (high < 0 || low < 0)
            return std::nullopt;
        bytes.append(char(high * 16 + low));
        i += 2;
    }
    return decodeUtf8Strict(QByteArrayView(bytes.constData(), bytes.size()));
}

} // namespace norv
