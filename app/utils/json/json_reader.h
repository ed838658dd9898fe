#pragma once

#include <optional>
#include <stdexcept>
#include <utility>
#include <vector>

#include <QDateTime>
#include <QString>
#include <QStringView>

namespace norv {

// Stored JSON that cannot be read: bad syntax or a member of the wrong type.
// Lists that meet one start empty.
class JsonReadError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A strict pull reader of JSON text (RFC 8259) that hands records their
// members one by one, so that long stored lists are read without building a
// document first. Every syntax error throws JsonReadError.
class JsonReader {
public:
    enum class Kind { null, boolean, number, string, array, object };

    explicit JsonReader(QStringView text);
    // Reads `text` from its start, keeping the texts shared so far: the
    // elements of one list, read one by one, share them as in one text.
    void restart(QStringView text);

    // The kind of the next value, judged by its first character.
    Kind peek();
    void readNull();
    bool readBool();
    QString readString();
    // The next string viewed in the text when it has no escapes; otherwise
    // decoded into `storage` and viewed there.
    QStringView readStringView(QString& storage);
    // A string read for `member`. Stored lists repeat texts (a subscription's
    // address in every profile): equal texts of one member share one copy.
    QString readText(const char* member);
    // An integer token must fit in 64 bits; any other number is truncated
    // towards zero and must then fit as well.
    qint64 readInteger(const char* member);
    void skipValue();
    // The next value's JSON text exactly as written.
    QStringView readRaw();

    void beginArray();
    // True while another element follows; consumes the separating comma.
    bool nextElement();
    void beginObject();
    // True while another member follows; reads its key and the colon.
    // The key stays valid until the next call on this reader.
    bool nextMember(QStringView& key);
    // Only white space may remain.
    void expectEnd();

    // Member readers for records; null gives none, another type throws.
    std::optional<QString> optionalText(const char* member);
    // The same for members that repeat across records; see readText.
    std::optional<QString> optionalSharedText(const char* member);
    std::optional<qint64> optionalInteger(const char* member);
    std::optional<bool> optionalBool(const char* member);
    // A text or null; an unparsable text gives none.
    std::optional<QDateTime> optionalDateTime(const char* member);

    [[noreturn]] void fail(const std::string& what) const;

private:
    template <typename Read>
    auto optionalValue(Kind kind, const char* member, const char* what, Read read) -> std::optional<decltype(read())>;
    void open(char16_t bracket);
    Kind nextKind();
    QChar next();
    // Moves past the opening quote's contents up to the first quote, escape
    // or control character; returns where the plain run began.
    qsizetype scanPlain();
    // At the opening quote of a string without escapes: views its text and
    // moves past it. Any other string is left for readString.
    bool readPlainString(QStringView& text);
    void skipSpace();
    void expect(char16_t c);
    void expectWord(QStringView word);
    void skipNumber();
    bool moreInContainer(char16_t close);

    QStringView m_text;
    qsizetype m_pos = 0;
    std::vector<bool> m_first; // per open container: no element read yet
    QString m_key;             // the last member name that held escapes
    QString m_lastDateText;    // one-entry cache: lists repeat the same expiry
    std::optional<QDateTime> m_lastDate;
    std::vector<std::pair<const char*, QString>> m_recentTexts; // per member: the last text read
};

// Reads `text` as one JSON object, handing each member in turn to
// `member(key, reader)`, which reads its value and returns false to give up.
// False for anything but one whole object, or when `member` gives up.
template <typename Member>
bool readObjectMembers(QStringView text, Member member)
{
    try {
        JsonReader reader(text);
        if (reader.peek() != JsonReader::Kind::object)
            return false;
        reader.beginObject();
        QStringView key;
        while (reader.nextMember(key)) {
            if (!member(key, reader))
                return false;
        }
        reader.expectEnd();
    } catch (const JsonReadError&) {
        return false;
    }
    return true;
}

} // namespace norv
