/*
 * Keeps a key–value store of texts and booleans in memory as an ordered list and mirrors it to a
 * single JSON object file. Each entry holds its member already encoded as JSON, so saving only
 * joins the stored members. Every change is written at once unless a Batch is open, and when a
 * write fails the recorded undo steps restore the previous contents. Opening tries an exact fast
 * parser, then nlohmann, then member-by-member salvage, and damaged files are set aside. A missing
 * file is filled from legacy MMKV directories. One process-wide instance lives in instanceSlot
 * once init has run.
 */
#include "kv_store.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include <nlohmann/json.hpp>

#include "storage/legacy_mmkv.h"
#include "utils/json/json_escapes.h"
#include "utils/json/utf8_json_string.h"
#include "utils/logger.h"

using namespace Qt::StringLiterals;

namespace norv {
namespace {

// Legacy keys whose value is a boolean; every other legacy value is a text.
constexpr auto kLegacyBooleanKey = "auto_select";

// A function-local static, so the slot exists on first use and init, instance, isInitialised and
// setInstance all share it.
std::unique_ptr<KvStore>& instanceSlot()
{
    static std::unique_ptr<KvStore> store;
    return store;
}

// What each byte becomes inside a JSON string: itself (UTF-8 sequences are
// copied as they are), a two-character escape for '"', '\\' and the short
// control characters, "\u00XX" for the other control characters. Eight bytes
// per entry, so that writing one is a single unconditional copy.
struct JsonEscape {
    std::array<char, 7> bytes;
    quint8 length;
};
static_assert(sizeof(JsonEscape) == 8);

constexpr std::array<JsonEscape, 256> kByteEscapes = [] {
    constexpr char kHex[] = "0123456789abcdef";
    std::array<JsonEscape, 256> escapes{};
    for (int c = 0; c < 256; ++c)
        escapes[size_t(c)] = {{char(c)}, 1};
    for (int c = 0; c < 0x20; ++c)
        escapes[size_t(c)] = {{'\\', 'u', '0', '0', kHex[c >> 4], kHex[c & 0xf]}, 6};
    for (const auto& [c, letter] : std::array<std::pair<char, char>, 7>{
             {{'"', '"'}, {'\\', '\\'}, {'\b', 'b'}, {'\f', 'f'}, {'\n', 'n'}, {'\r', 'r'}, {'\t', 't'}}})
        escapes[size_t(c)] = {{'\\', letter}, 2};
    return escapes;
}();

// Appends `utf8` as a JSON string. Values hold megabytes of JSON text full of
// quotes: plain stretches are found sixteen bytes at a time and copied whole.
void appendJsonString(std::string& out, QByteArrayView utf8)
{
    constexpr size_t kBlock = 16;
    // Writing one escape copies all eight bytes of the entry even when its length is shorter. A
    // block therefore needs at most 16 × 6 bytes plus eight of slack for the last copy.
    constexpr size_t kBlockRoom = kBlock * 6 + sizeof(JsonEscape); // one block, every byte escaped
    const auto* p = reinterpret_cast<const unsigned char*>(utf8.data());
    const auto* const end = p + utf8.size();

    size_t used = out.size();
    // The first guess allows the text, one eighth more for escapes, one block of room and the two
    // quotes. The string is trimmed to the bytes actually written at the end.
    out.resize(used + size_t(utf8.size()) + size_t(utf8.size()) / 8 + kBlockRoom + 2);
    const auto ensureRoom = [&out, &used] {
        // Grows by half again whenever less than one worst-case block of space is left, so the
        // writes inside a block never check bounds.
        if (out.size() - used < kBlockRoom)
            out.resize(out.size() + out.size() / 2 + kBlockRoom);
    };
    const auto writeEscaped = [&out, &used](unsigned char c) {
        std::memcpy(out.data() + used, &kByteEscapes[c], sizeof(JsonEscape));
        used += kByteEscapes[c].length;
    };

    out[used++] = '"';
    for (; end - p >= qsizetype(kBlock); p += kBlock) {
        ensureRoom();
        // Each set bit marks a byte in this 16-byte block that must be escaped. Bytes between set
        // bits are copied in runs.
        unsigned mask = jsonSpecialBytes(p);
        size_t copied = 0;
        while (mask) {
            // For example, with bits 3 and 10 set: bytes 0–2 are copied, byte 3 is escaped, bytes
            // 4–9 are copied, byte 10 is escaped, and the loop below copies bytes 11–15.
            const auto at = size_t(std::countr_zero(mask));
            std::memcpy(out.data() + used, p + copied, at - copied);
            used += at - copied;
            writeEscaped(p[at]);
            copied = at + 1;
            // Clears the lowest set bit, so the next pass finds the next special byte.
            mask &= mask - 1;
        }
        std::memcpy(out.data() + used, p + copied, kBlock - copied);
        used += kBlock - copied;
    }
    // Fewer than 16 bytes remain. They go through the table one at a time, and one block of room
    // is enough for all of them.
    ensureRoom();
    for (; p < end; ++p)
        writeEscaped(*p);
    out[used++] = '"';
    out.resize(used);
}

std::shared_ptr<const std::string> shared(std::string text)
{
    return std::make_shared<const std::string>(std::move(text));
}

[[noreturn]] void throwErrno(const QString& what, const QString& path)
{
    // errno is read before the message is built, because building strings could change it.
    const int error = errno;
    throw StoreWriteError(error,
                          (what + u' ' + path + u": "_s + QString::fromLocal8Bit(std::strerror(error))).toStdString());
}

// Like `mkdir -p`, but directories it creates are private to the owner: the
// store holds access keys.
void makePrivateDirectories(const QString& path)
{
    const QFileInfo info(path);
    if (info.isDir())
        return;
    const QString parent = info.absolutePath();
    // The parent equals the path itself only at the root, where the recursion stops.
    if (parent != info.absoluteFilePath())
        makePrivateDirectories(parent);
    // EEXIST is ignored because the directory may have appeared between the isDir check and this
    // call.
    if (::mkdir(QFile::encodeName(path).constData(), 0700) != 0 && errno != EEXIST)
        throwErrno(u"mkdir"_s, path);
}

struct FdCloser {
    int fd;
    ~FdCloser()
    {
        if (fd >= 0)
            ::close(fd);
    }
};

void writeAll(int fd, const char* data, size_t left, const QString& path)
{
    while (left > 0) {
        // write may store fewer bytes than asked. The loop continues from where it stopped and
        // retries when a signal interrupts it.
        const ssize_t written = ::write(fd, data, left);
        if (written < 0) {
            if (errno == EINTR)
                continue;
            throwErrno(u"write"_s, path);
        }
        data += written;
        left -= size_t(written);
    }
}

// Makes a rename or a new name in `directory` survive a power cut.
void syncDirectory(const QString& directory)
{
    const int fd = ::open(QFile::encodeName(directory).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        throwErrno(u"open"_s, directory);
    FdCloser closer{fd};
    // An EINVAL from fsync on the directory is ignored. Any other failure is reported.
    if (::fsync(fd) != 0 && errno != EINVAL)
        throwErrno(u"fsync"_s, directory);
}

// Replaces `path` with `content`: a temporary file of a name of its own in
// the same folder, owner-only, forced to disk, renamed over the old file, and
// the folder synced. Whatever fails, the temporary file goes and the old
// file stays as it was.
void replaceFile(const QString& path, const std::string& content)
{
    const QString directory = QFileInfo(path).absolutePath();
    makePrivateDirectories(directory);
    // mkostemp replaces the six X characters with a unique suffix and creates the file with
    // owner-only permissions. removeStaleTemporaries recognises this suffix shape.
    QByteArray temporary = QFile::encodeName(path) + ".XXXXXX";
    const int fd = ::mkostemp(temporary.data(), O_CLOEXEC); // 0600
    if (fd < 0)
        throwErrno(u"mkstemp"_s, path);
    FdCloser closer{fd};
    try {
        writeAll(fd, content.data(), content.size(), path);
        if (::fsync(fd) != 0)
            throwErrno(u"fsync"_s, path);
        // rename replaces the old file in one step, so a reader sees either the old content or the
        // new content, never a mix.
        if (::rename(temporary.constData(), QFile::encodeName(path).constData()) != 0)
            throwErrno(u"rename"_s, path);
    } catch (...) {
        ::unlink(temporary.constData());
        throw;
    }
    // Runs after the rename has happened. If this sync throws, the new content is already in
    // place.
    syncDirectory(directory);
}

bool isBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

size_t skipBlanks(const QByteArray& text, size_t at)
{
    while (at < size_t(text.size()) && isBlank(text[qsizetype(at)]))
        ++at;
    return at;
}

// The extent of the JSON string starting at `at` (a quote), or npos when
// the text ends inside it.
size_t stringEnd(const QByteArray& text, size_t at)
{
    for (size_t i = at + 1; i < size_t(text.size()); ++i) {
        // A backslash skips the character after it, so an escaped quote does not end the string.
        if (text[qsizetype(i)] == '\\')
            ++i;
        else if (text[qsizetype(i)] == '"')
            return i + 1;
    }
    return std::string::npos;
}

// The end of the JSON value at `at`, or npos when it cannot be told.
size_t valueEnd(const QByteArray& text, size_t at)
{
    const auto size = size_t(text.size());
    if (at >= size)
        return std::string::npos;
    const char first = text[qsizetype(at)];
    if (first == '"')
        return stringEnd(text, at);
    if (first == '{' || first == '[') {
        // Counts brackets of both kinds together and skips whole strings, so brackets inside text
        // do not count. For example, {"a":"}"} ends after its last brace.
        int depth = 0;
        for (size_t i = at; i < size; ++i) {
            const char c = text[qsizetype(i)];
            if (c == '"') {
                i = stringEnd(text, i);
                if (i == std::string::npos)
                    return i;
                // stringEnd points just past the closing quote, and the loop's ++i would skip one
                // more character, so step back by one.
                --i;
            } else if (c == '{' || c == '[') {
                ++depth;
            } else if ((c == '}' || c == ']') && --depth == 0) {
                return i + 1;
            }
        }
        return std::string::npos;
    }
    size_t i = at;
    // A literal or a number: up to the next separator.
    while (i < size && !isBlank(text[qsizetype(i)]) && text[qsizetype(i)] != ',' && text[qsizetype(i)] != '}')
        ++i;
    // An empty literal, such as a comma where a value should be, cannot be measured.
    return i == at ? std::string::npos : i;
}

} // namespace

bool StoreWriteError::diskFull() const
{
    // These errors mean no space or quota was left, as opposed to other I/O failures.
    return m_error == ENOSPC || m_error == EDQUOT || m_error == EFBIG;
}

namespace {

QByteArray readStoreFile(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw std::runtime_error(file.errorString().toStdString());
    QByteArray content = file.readAll();
    if (file.error() != QFileDevice::NoError)
        throw std::runtime_error(file.errorString().toStdString());
    return content;
}

// Moves `from` to `to` unless `to` exists.
bool renameNoReplace(const QString& from, const QString& to)
{
    // With RENAME_NOREPLACE the kernel refuses to overwrite an existing target, so a damaged copy
    // never replaces an earlier one.
    return ::renameat2(AT_FDCWD, QFile::encodeName(from).constData(), AT_FDCWD, QFile::encodeName(to).constData(),
                       RENAME_NOREPLACE)
           == 0;
}

// Temporary files a killed writer left (the app's own older versions used
// the fixed ".tmp"). Only the lock holder opens the store for writing, so no
// other writer can be using one.
void removeStaleTemporaries(const QString& file)
{
    const QFileInfo info(file);
    const QString prefix = info.fileName() + u'.';
    QDir directory = info.absoluteDir();
    for (const QString& name : directory.entryList({prefix + u'*'}, QDir::Files | QDir::Hidden | QDir::System)) {
        const QStringView suffix = QStringView(name).mid(prefix.size());
        // A suffix counts as temporary if it is the fixed "tmp", or if it has exactly six ASCII
        // letters or digits (the mkostemp shape), excluding "broken".
        const bool temporary = suffix == u"tmp"
                               || (suffix.size() == 6 && suffix != u"broken"
                                   && std::all_of(suffix.begin(), suffix.end(),
                                                  [](QChar c) { return c.isLetterOrNumber() && c.unicode() < 0x80; }));
        if (temporary)
            directory.remove(name);
    }
}

} // namespace

KvStore::KvStore(QString file, Map data, Access access)
    : m_file(std::move(file)), m_data(std::move(data)), m_access(access)
{
}

QCoro::Task<KvStore*> KvStore::init()
{
    // A second init returns the store already open and reads nothing again.
    if (instanceSlot())
        co_return instanceSlot().get();
    // Both legacy locations are listed in order of preference. migrate uses the first one that
    // reads.
    const QString support = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    QStringList legacy{support + u"/mmkv"_s};
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    if (!documents.isEmpty())
        legacy << documents + u"/mmkv"_s;
    co_return setInstance(open(support + u'/' + QLatin1StringView(kFileName), legacy));
}

KvStore& KvStore::instance()
{
    // Calling instance before init is a programming error, so it throws std::logic_error.
    if (!instanceSlot())
        throw std::logic_error("KvStore.init() не вызван");
    return *instanceSlot();
}

bool KvStore::isInitialised()
{
    return instanceSlot() != nullptr;
}

KvStore* KvStore::setInstance(std::unique_ptr<KvStore> store)
{
    instanceSlot() = std::move(store);
    return instanceSlot().get();
}

std::unique_ptr<KvStore> KvStore::open(const QString& file, const QStringList& legacyDirectories, Access access)
{
    const bool readOnly = access == Access::readOnly;
    // Only a writable open removes leftovers, because a read-only opener does not hold the
    // writer's lock.
    if (!readOnly)
        removeStaleTemporaries(file);
    // A dangling symlink counts as present, so it goes through reading and damage handling instead
    // of being treated as a fresh store.
    if (!QFileInfo::exists(file) && !QFileInfo(file).isSymLink()) {
        // A new store is migrated from legacy data and saved at once only when it may write. A
        // read-only open of a missing file gives an empty store.
        std::unique_ptr<KvStore> store(new KvStore(file, readOnly ? Map() : migrate(legacyDirectories), access));
        if (!readOnly)
            store->flushAtOpen();
        return store;
    }

    QString damage;
    Map data;
    try {
        data = parse(readStoreFile(file), damage);
    } catch (const std::exception& error) {
        // A file that cannot be read becomes damage with an empty map, and a writer then replaces
        // the file.
        damage = u"не читается (%1)"_s.arg(QString::fromUtf8(error.what()));
    }
    std::unique_ptr<KvStore> store(new KvStore(file, std::move(data), access));
    if (damage.isEmpty())
        return store;
    const QString what = u"хранилище "_s + damage;
    if (readOnly) {
        store->recordDamage(what, {});
        return store;
    }
    // What was read is written back; the damaged file stays beside it.
    const QString keptAt = store->nextBrokenName();
    // If the damaged file cannot be moved aside, the damage is recorded with no copy, and the
    // flush below overwrites it.
    store->recordDamage(what, renameNoReplace(file, keptAt) ? keptAt : QString());
    store->flushAtOpen();
    return store;
}

// A strict fast path. It accepts only a flat object whose values are strings, true or false, with
// no repeated keys. Each member's exact bytes are kept as read, so nothing is re-encoded. Any
// other shape returns nullopt, and parse falls back to nlohmann.
std::optional<KvStore::Map> KvStore::parsePlain(std::string_view content)
{
    const auto blanks = [&content](size_t at) {
        while (at < content.size() && isBlank(content[at]))
            ++at;
        return at;
    };
    size_t at = blanks(0);
    if (at >= content.size() || content[at] != '{')
        return std::nullopt;
    at = blanks(at + 1);
    Map data;
    if (at < content.size() && content[at] == '}')
        return blanks(at + 1) == content.size() ? std::optional(std::move(data)) : std::nullopt;
    for (;;) {
        const size_t keyEnd = endOfUtf8JsonString(content, at);
        if (keyEnd == std::string_view::npos)
            return std::nullopt;
        const std::string_view encodedKey = content.substr(at, keyEnd - at);
        at = blanks(keyEnd);
        if (at >= content.size() || content[at] != ':')
            return std::nullopt;
        at = blanks(at + 1);
        size_t valueEnd = std::string_view::npos;
        // Numbers, null, arrays and objects match none of these branches. endOfUtf8JsonString then
        // reports no string, and the fast path gives up.
        if (content.substr(at, 4) == "true")
            valueEnd = at + 4;
        else if (content.substr(at, 5) == "false")
            valueEnd = at + 5;
        else
            valueEnd = endOfUtf8JsonString(content, at);
        if (valueEnd == std::string_view::npos)
            return std::nullopt;
        QString key = decodeUtf8JsonString(encodedKey);
        // A repeated key is left to the full reader, which knows what wins.
        if (std::any_of(data.cbegin(), data.cend(), [&key](const Entry& entry) { return entry.key == key; }))
            return std::nullopt;
        data.push_back(entryOf(std::move(key), encodedKey, content.substr(at, valueEnd - at)));
        at = blanks(valueEnd);
        if (at < content.size() && content[at] == '}')
            return blanks(at + 1) == content.size() ? std::optional(std::move(data)) : std::nullopt;
        if (at >= content.size() || content[at] != ',')
            return std::nullopt;
        at = blanks(at + 1);
    }
}

KvStore::Map KvStore::parse(const QByteArray& content, QString& damage)
{
    if (std::optional<Map> plain = parsePlain(std::string_view(content.constData(), size_t(content.size()))))
        return std::move(*plain);
    // Converts one parsed member. The same helper serves both the whole-file parse and
    // member-by-member salvage, so both follow the same rules for types and duplicates.
    const auto add = [](Map& data, const std::string& key, const nlohmann::ordered_json& value) {
        // Members of other types (null, numbers, arrays, objects) are dropped.
        if (!value.is_string() && !value.is_boolean())
            return;
        Value stored = value.is_string() ? Value(QString::fromStdString(value.get<std::string>()))
                                         : Value(value.get<bool>());
        const QString name = QString::fromStdString(key);
        // A repeated member keeps its first place and its last value.
        const auto it = std::find_if(data.begin(), data.end(),
                                     [&name](const Entry& entry) { return entry.key == name; });
        if (it != data.end())
            *it = makeEntry(name, std::move(stored));
        else
            data.push_back(makeEntry(name, std::move(stored)));
    };

    Map data;
    try {
        const auto json = nlohmann::ordered_json::parse(content.cbegin(), content.cend());
        if (!json.is_object()) {
            damage = u"не объект JSON"_s;
            return data;
        }
        // ordered_json keeps the file's member order, and the map preserves it.
        for (const auto& [key, value] : json.items())
            add(data, key, value);
        return data;
    } catch (const nlohmann::json::parse_error& error) {
        // Only the position: the message would quote stored text.
        damage = u"повреждено с байта %1"_s.arg(error.byte);
    }

    // Every member that reads on its own is kept, up to where the text stops
    // making sense.
    size_t at = skipBlanks(content, 0);
    // Salvage starts from the beginning and keeps the members read so far when it hits the first
    // break in structure.
    if (at >= size_t(content.size()) || content[qsizetype(at)] != '{')
        return data;
    ++at;
    for (;;) {
        at = skipBlanks(content, at);
        if (at >= size_t(content.size()) || content[qsizetype(at)] != '"')
            break;
        const size_t keyEnd = stringEnd(content, at);
        if (keyEnd == std::string::npos)
            break;
        const QByteArray key = content.mid(qsizetype(at), qsizetype(keyEnd - at));
        at = skipBlanks(content, keyEnd);
        if (at >= size_t(content.size()) || content[qsizetype(at)] != ':')
            break;
        at = skipBlanks(content, at + 1);
        const size_t end = valueEnd(content, at);
        if (end == std::string::npos)
            break;
        const QByteArray value = content.mid(qsizetype(at), qsizetype(end - at));
        at = end;
        try {
            // The raw key and value are each parsed on their own. A member that fails only costs
            // itself, and scanning continues after it.
            add(data, nlohmann::ordered_json::parse(key.cbegin(), key.cend()).get<std::string>(),
                nlohmann::ordered_json::parse(value.cbegin(), value.cend()));
        } catch (const nlohmann::json::exception&) {
            // This member alone is lost.
        }
        at = skipBlanks(content, at);
        if (at >= size_t(content.size()) || content[qsizetype(at)] != ',')
            break;
        ++at;
    }
    return data;
}

// Encodes one member as "key":value and remembers the offset where the value starts. For example,
// key a with true gives "a":true, with the value at offset 4.
KvStore::Entry KvStore::makeEntry(QString key, Value value)
{
    std::string member;
    appendJsonString(member, key.toUtf8());
    member.push_back(':');
    const size_t valueAt = member.size();
    if (const auto* text = std::get_if<QString>(&value))
        appendJsonString(member, text->toUtf8());
    else
        member += std::get<bool>(value) ? "true" : "false";
    // When the encoded value exceeds kDecodedLimit, only the encoded form is kept and the decoded
    // text is dropped. getString decodes it again on demand.
    const bool encodedOnly = member.size() - valueAt > kDecodedLimit;
    if (encodedOnly)
        value = QString();
    return {std::move(key), std::move(value), shared(std::move(member)), valueAt, encodedOnly};
}

KvStore::Entry KvStore::entryOf(QString key, std::string_view encodedKey, std::string_view encodedValue)
{
    std::string member;
    member.reserve(encodedKey.size() + 1 + encodedValue.size());
    member.append(encodedKey).append(1, ':').append(encodedValue);
    const size_t valueAt = encodedKey.size() + 1;
    // The fast parser lets through only true, false or strings, so a value not starting with a
    // quote is a boolean, and its first letter decides which.
    if (encodedValue.front() != '"')
        return {std::move(key), Value(std::in_place_type<bool>, encodedValue.front() == 't'), shared(std::move(member)),
                valueAt, false};
    if (encodedValue.size() > kDecodedLimit)
        return {std::move(key), QString(), shared(std::move(member)), valueAt, true};
    return {std::move(key), decodeUtf8JsonString(encodedValue), shared(std::move(member)), valueAt, false};
}

// Gives the shared encoded member and the value's offset for text entries, including encoded-only
// ones. Booleans and missing keys give nullopt.
std::optional<KvStore::EncodedText> KvStore::encodedText(const QString& key) const
{
    const auto it = find(key);
    if (it == m_data.end() || !(it->encodedOnly || std::holds_alternative<QString>(it->value)))
        return std::nullopt;
    return EncodedText{it->member, it->valueAt};
}

KvStore::Map::iterator KvStore::find(const QString& key)
{
    // A linear search. Keys are unique, so the first match is the only one.
    return std::find_if(m_data.begin(), m_data.end(), [&key](const Entry& entry) { return entry.key == key; });
}

KvStore::Map::const_iterator KvStore::find(const QString& key) const
{
    return std::find_if(m_data.cbegin(), m_data.cend(), [&key](const Entry& entry) { return entry.key == key; });
}

KvStore::Map KvStore::migrate(const QStringList& legacyDirectories)
{
    for (const QString& directory : legacyDirectories) {
        // The first directory that reads is the only one used. Later directories are not
        // consulted.
        const std::optional<LegacyMmkv::Entries> entries = LegacyMmkv::read(directory);
        if (!entries)
            continue;
        // Legacy keys are unique, so entries can simply be appended.
        Map data;
        for (const auto& [key, bytes] : *entries) {
            if (key == QLatin1StringView(kLegacyBooleanKey)) {
                // Values that do not decode as the expected type are left out.
                if (const auto value = LegacyMmkv::decodeBool(bytes))
                    data.push_back(makeEntry(key, *value));
            } else if (const auto value = LegacyMmkv::decodeString(bytes)) {
                data.push_back(makeEntry(key, *value));
            }
        }
        logVpnInfo(u"Данные перенесены из MMKV: %1 ключей"_s.arg(data.size()));
        return data;
    }
    return {};
}

std::optional<QString> KvStore::getString(const QString& key) const
{
    const auto it = find(key);
    if (it == m_data.end())
        return std::nullopt;
    // Encoded-only entries have an empty decoded value, so the text is decoded from the stored
    // member instead.
    if (it->encodedOnly)
        return decodeUtf8JsonString(it->encodedValue());
    if (const auto* text = std::get_if<QString>(&it->value))
        return *text;
    return std::nullopt;
}

bool KvStore::getBool(const QString& key) const
{
    const auto it = find(key);
    if (it == m_data.end())
        return false;
    const auto* flag = std::get_if<bool>(&it->value);
    // A missing key and a text value both read as false.
    return flag && *flag;
}

void KvStore::setString(const QString& key, const QString& value)
{
    set(key, value);
}

void KvStore::setBool(const QString& key, bool value)
{
    set(key, value);
}

void KvStore::set(const QString& key, Value value)
{
    const auto it = find(key);
    // Writing an unchanged value saves nothing and adds no undo step.
    if (it != m_data.end() && it->holds(value))
        return;
    Entry entry = makeEntry(key, std::move(value));
    // holds cannot see an encoded-only value, so the fresh encoding is compared with the stored
    // one instead.
    if (it != m_data.end() && it->encodedOnly && *it->member == *entry.member)
        return;
    if (it != m_data.end()) {
        // The replaced entry and its position are kept, so a failed write can put it back in the
        // same place.
        m_undo.push_back({key, std::exchange(*it, std::move(entry)), size_t(it - m_data.begin())});
    } else {
        m_undo.push_back({key, std::nullopt, m_data.size()});
        m_data.push_back(std::move(entry));
    }
    changed();
}

void KvStore::remove(const QString& key)
{
    const auto it = find(key);
    if (it == m_data.end())
        return;
    // The removed entry keeps its index, so rollBack can reinsert it where it was.
    m_undo.push_back({key, std::move(*it), size_t(it - m_data.begin())});
    m_data.erase(it);
    changed();
}

bool KvStore::contains(const QString& key) const
{
    return find(key) != m_data.end();
}

QStringList KvStore::keys() const
{
    QStringList keys;
    keys.reserve(qsizetype(m_data.size()));
    for (const Entry& entry : m_data)
        keys << entry.key;
    return keys;
}

std::string KvStore::encoded() const
{
    // Reserves room for the braces, one comma per member and every encoded member.
    size_t size = 2 + m_data.size();
    for (const Entry& entry : m_data)
        size += entry.member->size();
    std::string out;
    out.reserve(size);
    out.push_back('{');
    for (const Entry& entry : m_data) {
        // Every member is non-empty, so any byte after the brace means a member came before and a
        // comma is needed.
        if (out.size() > 1)
            out.push_back(',');
        out += *entry.member;
    }
    out.push_back('}');
    return out;
}

void KvStore::changed()
{
    // Inside a batch the write is deferred. Batch::commit calls this again when the outermost
    // batch ends.
    if (m_batchDepth > 0)
        return;
    try {
        flush();
    } catch (const StoreWriteError& error) {
        // Restores the in-memory state the file still holds, then rethrows so the caller learns
        // that the change was lost.
        rollBack();
        logVpnError(u"Не удалось сохранить настройки"_s, error);
        throw;
    }
    // Only a successful write makes the changes final.
    m_undo.clear();
}

void KvStore::flush()
{
    if (m_access == Access::readOnly)
        return;
    replaceFile(m_file, encoded());
}

void KvStore::flushAtOpen()
{
    try {
        // A failed first save is logged and swallowed, so a damaged or migrated store still opens.
        flush();
    } catch (const StoreWriteError& error) {
        // The next change tries again and reports its failure.
        logVpnError(u"Не удалось сохранить настройки"_s, error);
    }
}

void KvStore::rollBack()
{
    // Steps are undone newest first, so several changes to one key end at its oldest value.
    for (auto undo = m_undo.rbegin(); undo != m_undo.rend(); ++undo) {
        const auto it = find(undo->key);
        if (!undo->previous) {
            if (it != m_data.end())
                m_data.erase(it);
        } else if (it != m_data.end()) {
            *it = std::move(*undo->previous);
        } else {
            // The index is clamped, because earlier undo steps may have shortened the list.
            m_data.insert(m_data.begin() + qsizetype(std::min(undo->index, m_data.size())), std::move(*undo->previous));
        }
    }
    m_undo.clear();
}

KvStore::Batch::Batch(KvStore& store) : m_store(store)
{
    // Nested batches share one depth counter on the store. Only the outermost batch ends the
    // deferral.
    ++m_store.m_batchDepth;
}

KvStore::Batch::~Batch()
{
    if (m_done)
        return;
    // When the last open batch ends without a commit, every pending undo step is undone, including
    // those from inner batches.
    if (--m_store.m_batchDepth == 0)
        m_store.rollBack();
}

void KvStore::Batch::commit()
{
    if (m_done)
        return;
    m_done = true;
    // An inner commit only lowers the depth. The outermost commit writes once, and only if
    // anything changed.
    if (--m_store.m_batchDepth > 0 || m_store.m_undo.empty())
        return;
    m_store.changed();
}

QString KvStore::nextBrokenName() const
{
    // Counts up from 1 and returns the first name that is neither a file nor a dangling link, such
    // as store.broken.1 and then store.broken.2.
    for (int n = 1;; ++n) {
        const QString name = m_file + u".broken."_s + QString::number(n);
        if (!QFileInfo::exists(name) && !QFileInfo(name).isSymLink())
            return name;
    }
}

void KvStore::recordDamage(const QString& what, const QString& keptAt)
{
    // An empty keptAt means no copy of the damaged data exists, and the log says so.
    m_damage.append({what, keptAt});
    if (keptAt.isEmpty())
        logVpnError(u"Сохранённые данные прочитаны не полностью: %1"_s.arg(what));
    else
        logVpnError(u"Сохранённые данные прочитаны не полностью: %1; копия: %2"_s.arg(what, keptAt));
}

bool KvStore::keepAside(const QString& what, const QByteArray& content)
{
    // A read-only store only records the damage. It returns true even though no copy was written.
    if (m_access == Access::readOnly) {
        recordDamage(what, {});
        return true;
    }
    QString keptAt;
    try {
        makePrivateDirectories(QFileInfo(m_file).absolutePath());
        for (;;) {
            keptAt = nextBrokenName();
            // O_EXCL makes creation fail if another writer took the name after nextBrokenName
            // checked it. In that case the loop tries the next number.
            const int fd = ::open(QFile::encodeName(keptAt).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
            if (fd < 0 && errno == EEXIST)
                continue;
            if (fd < 0)
                throwErrno(u"open"_s, keptAt);
            FdCloser closer{fd};
            writeAll(fd, content.constData(), size_t(content.size()), keptAt);
            if (::fsync(fd) != 0)
                throwErrno(u"fsync"_s, keptAt);
            break;
        }
        syncDirectory(QFileInfo(m_file).absolutePath());
    } catch (const StoreWriteError& error) {
        ::unlink(QFile::encodeName(keptAt).constData());
        keptAt.clear();
        logVpnError(u"Не удалось сохранить копию"_s, error);
    }
    recordDamage(what, keptAt);
    return !keptAt.isEmpty();
}

} // namespace norv
