#pragma once

#include <array>
#include <optional>
#include <utility>

#include <QList>
#include <QString>
#include <QStringView>

namespace norv {

// The parts of a URI reference as they stand in the text, nothing copied or
// lower-cased; IPv6 literals without brackets. See ShareUri.
struct ShareUriParts {
    QStringView scheme;
    QStringView userInfo;
    QStringView host;
    int port = -1;
    QStringView path;
    std::optional<QStringView> query;
    std::optional<QStringView> fragment;

    // None when the text is not a URI: a malformed host, IPv6 literal or port.
    static std::optional<ShareUriParts> parse(QStringView text);
};

// A URI reference split into its parts the way share links need them:
// user-info, path, query and fragment stay exactly as written (ids are built
// from them and must not shift with a parser's normalisation); only the scheme
// and host are lower-cased. QUrl re-encodes those parts, hence this parser.
struct ShareUri {
    QString scheme;                  // lower-cased; empty for a relative reference
    QString userInfo;                // as written, still percent-encoded
    QString host;                    // lower-cased; IPv6 literals without brackets
    int port = -1;                   // -1 when the link gives none
    QString path;                    // as written
    std::optional<QString> query;    // as written, without "?"
    std::optional<QString> fragment; // as written, without "#"

    // None when the text is not a URI: a malformed host, IPv6 literal or port.
    static std::optional<ShareUri> parse(QStringView text);

    // The query as name/value pairs in order, form-decoded ("+" is a blank).
    QList<std::pair<QString, QString>> queryItems() const;
    // The last value given for `name`, or none.
    std::optional<QString> queryValue(QStringView name) const;
    // The fragment percent-decoded ("+" stays "+"); empty when absent.
    QString decodedFragment() const;
};

// A host written as an IPv6 literal, "[::1]", without its brackets; any other
// text as it is.
inline QStringView withoutHostBrackets(QStringView host)
{
    if (host.size() >= 2 && host.startsWith(u'[') && host.endsWith(u']'))
        return host.sliced(1, host.size() - 2);
    return host;
}

// The Base64 block of a Shadowsocks link in its legacy form, where all between
// "ss://" and the name is Base64 of "method:password@host:port".
inline QStringView shadowsocksLegacyBlock(QStringView link)
{
    const QStringView body = link.sliced(5);
    const qsizetype hash = body.indexOf(u'#');
    return hash >= 0 ? body.first(hash) : body;
}

// Percent-decoding as UTF-8; a stray "%" stays as it is and malformed UTF-8
// becomes replacement characters.
QString percentDecode(QStringView text, bool plusIsBlank = false);

// The units that split a query or mark a part of it to decode.
inline constexpr std::array<bool, 128> kQuerySyntax = [] {
    std::array<bool, 128> syntax{};
    syntax[u'&'] = syntax[u'='] = syntax[u'%'] = syntax[u'+'] = true;
    return syntax;
}();

// Calls `pair(name, value)` for every non-empty "&"-separated pair of a
// query, split at its first "=" (no "=" gives an empty value), in one pass.
// Parts with "%" or "+" go through `decoded(part)`, which form-decodes them
// and keeps the text alive; the others are viewed where they stand.
template <typename Decoded, typename Pair>
void forEachQueryPair(QStringView query, Decoded decoded, Pair pair)
{
    qsizetype start = 0;
    qsizetype equals = -1;
    bool nameEncoded = false;
    bool valueEncoded = false;
    const auto part = [&decoded](QStringView text, bool encoded) { return encoded ? decoded(text) : text; };
    const auto endPair = [&](qsizetype end) {
        if (end > start) {
            if (equals < 0)
                pair(part(query.sliced(start, end - start), nameEncoded), QStringView());
            else
                pair(part(query.sliced(start, equals - start), nameEncoded),
                     part(query.sliced(equals + 1, end - equals - 1), valueEncoded));
        }
        start = end + 1;
        equals = -1;
        nameEncoded = valueEncoded = false;
    };
    const char16_t* const text = query.utf16();
    for (qsizetype i = 0; i < query.size(); ++i) {
        const char16_t c = text[i];
        if (c >= 128 || !kQuerySyntax[c])
            continue;
        if (c == u'&')
            endPair(i);
        else if (c != u'=')
            (equals < 0 ? nameEncoded : valueEncoded) = true;
        else if (equals < 0)
            equals = i;
    }
    endPair(query.size());
}
// Percent-decoding that refuses stray "%" signs and malformed UTF-8.
std::optional<QString> percentDecodeStrict(QStringView text);
// True when strict percent-decoding gives the text back as it is: no "%" and
// no surrogate (a lone one would come back as a replacement character).
bool decodesToItself(QStringView text);

} // namespace norv
