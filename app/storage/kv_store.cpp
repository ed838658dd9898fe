#include "kv_store.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include <nlohmann/json.hpp>

#include "storage/legacy_mmkv.h"
#include "utils/logger.h"

using namespace Qt::StringLiterals;

namespace norv {
namespace {

// Legacy keys whose value is a boolean; every other legacy value is a text.
constexpr auto kLegacyBooleanKey = "auto_select";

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

constexpr std::array<JsonEscape, 256> kJsonEscapes = [] {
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

// Bit i is set when byte i of the 16 at `p` needs an escape.
unsigned escapeMask(const unsigned char* p)
{
#if defined(__SSE2__)
    const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    const __m128i quote = _mm_cmpeq_epi8(bytes, _mm_set1_epi8('"'));
    const __m128i backslash = _mm_cmpeq_epi8(bytes, _mm_set1_epi8('\\'));
    const __m128i control = _mm_cmpeq_epi8(_mm_max_epu8(bytes, _mm_set1_epi8(0x1f)), _mm_set1_epi8(0x1f));
    return unsigned(_mm_movemask_epi8(_mm_or_si128(_mm_or_si128(quote, backslash), control)));
#else
    unsigned mask = 0;
    for (int i = 0; i < 16; ++i)
        mask |= unsigned(kJsonEscapes[p[i]].length != 1) << i;
    return mask;
#endif
}

// Appends `utf8` as a JSON string. Values hold megabytes of JSON text full of
// quotes: plain stretches are found sixteen bytes at a time and copied whole.
void appendJsonString(std::string& out, QByteArrayView utf8)
{
    constexpr size_t kBlock = 16;
    constexpr size_t kBlockRoom = kBlock * 6 + sizeof(JsonEscape); // one block, every byte escaped
    const auto* p = reinterpret_cast<const unsigned char*>(utf8.data());
    const auto* const end = p + utf8.size();

    size_t used = out.size();
    out.resize(used + size_t(utf8.size()) + size_t(utf8.size()) / 8 + kBlockRoom + 2);
    const auto ensureRoom = [&out, &used] {
        if (out.size() - used < kBlockRoom)
            out.resize(out.size() + out.size() / 2 + kBlockRoom);
    };
    const auto writeEscaped = [&out, &used](unsigned char c) {
        std::memcpy(out.data() + used, &kJsonEscapes[c], sizeof(JsonEscape));
        used += kJsonEscapes[c].length;
    };

    out[used++] = '"';
    for (; end - p >= qsizetype(kBlock); p += kBlock) {
        ensureRoom();
        unsigned mask = escapeMask(p);
        size_t copied = 0;
        while (mask) {
            const auto at = size_t(std::countr_zero(mask));
            std::memcpy(out.data() + used, p + copied, at - copied);
            used += at - copied;
            writeEscaped(p[at]);
            copied = at + 1;
            mask &= mask - 1;
        }
        std::memcpy(out.data() + used, p + copied, kBlock - copied);
        used += kBlock - copied;
    }
    ensureRoom();
    for (; p < end; ++p)
        writeEscaped(*p);
    out[used++] = '"';
    out.resize(used);
}

[[noreturn]] void throwErrno(const QString& what, const QString& path)
{
    throw std::system_error(errno, std::generic_category(), (what + u' ' + path).toStdString());
}

// Like `mkdir -p`, but directories it creates are private to the owner: the
// store holds access keys.
void makePrivateDirectories(const QString& path)
{
    const QFileInfo info(path);
    if (info.isDir())
        return;
    const QString parent = info.absolutePath();
    if (parent != info.absoluteFilePath())
        makePrivateDirectories(parent);
    if (::mkdir(QFile::encodeName(path).constData(), 0700) != 0 && errno != EEXIST)
        throwErrno(u"mkdir"_s, path);
}

// Writes `content` to `path` with owner-only permissions and forces it to
// disk, so that the rename that follows never exposes an empty file.
void writeSynced(const QString& path, const std::string& content)
{
    const QByteArray native = QFile::encodeName(path);
    const int fd = ::open(native.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0)
        throwErrno(u"open"_s, path);
    struct Closer {
        int fd;
        ~Closer() { ::close(fd); }
    } closer{fd};
    if (::fchmod(fd, 0600) != 0)
        throwErrno(u"chmod"_s, path);
    const char* data = content.data();
    size_t left = content.size();
    while (left > 0) {
        const ssize_t written = ::write(fd, data, left);
        if (written < 0) {
            if (errno == EINTR)
                continue;
            throwErrno(u"write"_s, path);
        }
        data += written;
        left -= size_t(written);
    }
    if (::fsync(fd) != 0)
        throwErrno(u"fsync"_s, path);
}

QByteArray readStoreFile(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw std::runtime_error((path + u": "_s + file.errorString()).toStdString());
    QByteArray content = file.readAll();
    if (file.error() != QFileDevice::NoError)
        throw std::runtime_error((path + u": "_s + file.errorString()).toStdString());
    return content;
}

// Thrown by parse() for valid JSON that is not an object.
struct NotAnObject {};

} // namespace

KvStore::KvStore(QString file, Map data) : m_file(std::move(file)), m_data(std::move(data))
{
}

QCoro::Task<KvStore*> KvStore::init()
{
    if (instanceSlot())
        co_return instanceSlot().get();
    const QString support = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    QStringList legacy{support + u"/mmkv"_s};
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    if (!documents.isEmpty())
        legacy << documents + u"/mmkv"_s;
    co_return setInstance(open(support + u'/' + QLatin1StringView(kFileName), legacy));
}

KvStore& KvStore::instance()
{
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

std::unique_ptr<KvStore> KvStore::open(const QString& file, const QStringList& legacyDirectories)
{
    if (!QFileInfo::exists(file)) {
        std::unique_ptr<KvStore> store(new KvStore(file, migrate(legacyDirectories)));
        store->flush();
        return store;
    }

    try {
        return std::unique_ptr<KvStore>(new KvStore(file, parse(readStoreFile(file))));
    } catch (const NotAnObject&) {
    } catch (const std::exception& error) {
        logVpnError(u"Хранилище не читается, начинаем с чистого листа"_s, error);
    }

    // Unreadable, or not a JSON object: keep it aside and start empty.
    const QByteArray broken = QFile::encodeName(file + u".broken"_s);
    (void)::rename(QFile::encodeName(file).constData(), broken.constData());
    std::unique_ptr<KvStore> store(new KvStore(file, {}));
    store->flush();
    return store;
}

KvStore::Map KvStore::parse(const QByteArray& content)
{
    const auto json = nlohmann::ordered_json::parse(content.cbegin(), content.cend());
    if (!json.is_object())
        throw NotAnObject{};
    // Members of other types (null, numbers, arrays, objects) are dropped.
    Map data;
    for (const auto& [key, value] : json.items()) {
        if (value.is_string())
            data.push_back(makeEntry(QString::fromStdString(key), QString::fromStdString(value.get<std::string>())));
        else if (value.is_boolean())
            data.push_back(makeEntry(QString::fromStdString(key), value.get<bool>()));
    }
    return data;
}

KvStore::Entry KvStore::makeEntry(QString key, Value value)
{
    std::string member;
    appendJsonString(member, key.toUtf8());
    member.push_back(':');
    if (const auto* text = std::get_if<QString>(&value))
        appendJsonString(member, text->toUtf8());
    else
        member += std::get<bool>(value) ? "true" : "false";
    return {std::move(key), std::move(value), std::move(member)};
}

KvStore::Map::iterator KvStore::find(const QString& key)
{
    return std::find_if(m_data.begin(), m_data.end(), [&key](const Entry& entry) { return entry.key == key; });
}

KvStore::Map::const_iterator KvStore::find(const QString& key) const
{
    return std::find_if(m_data.cbegin(), m_data.cend(), [&key](const Entry& entry) { return entry.key == key; });
}

KvStore::Map KvStore::migrate(const QStringList& legacyDirectories)
{
    for (const QString& directory : legacyDirectories) {
        const std::optional<LegacyMmkv::Entries> entries = LegacyMmkv::read(directory);
        if (!entries)
            continue;
        // Legacy keys are unique, so entries can simply be appended.
        Map data;
        for (const auto& [key, bytes] : *entries) {
            if (key == QLatin1StringView(kLegacyBooleanKey)) {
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
    if (it != m_data.end() && it->value == value)
        return;
    Entry entry = makeEntry(key, std::move(value));
    if (it != m_data.end())
        *it = std::move(entry);
    else
        m_data.push_back(std::move(entry));
    flush();
}

void KvStore::remove(const QString& key)
{
    const auto it = find(key);
    if (it == m_data.end())
        return;
    m_data.erase(it);
    flush();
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
    size_t size = 2 + m_data.size();
    for (const Entry& entry : m_data)
        size += entry.member.size();
    std::string out;
    out.reserve(size);
    out.push_back('{');
    for (const Entry& entry : m_data) {
        if (out.size() > 1)
            out.push_back(',');
        out += entry.member;
    }
    out.push_back('}');
    return out;
}

void KvStore::flush()
{
    try {
        makePrivateDirectories(QFileInfo(m_file).absolutePath());
        const QString temporary = m_file + u".tmp"_s;
        writeSynced(temporary, encoded());
        if (::rename(QFile::encodeName(temporary).constData(), QFile::encodeName(m_file).constData()) != 0)
            throwErrno(u"rename"_s, temporary);
    } catch (const std::exception& error) {
        logVpnError(u"Не удалось сохранить настройки"_s, error);
    }
}

} // namespace norv
