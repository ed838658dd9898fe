#include "kv_store.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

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

std::string key8(const QString& key)
{
    return key.toStdString();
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

nlohmann::ordered_json readStoreFile(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw std::runtime_error((path + u": "_s + file.errorString()).toStdString());
    const QByteArray content = file.readAll();
    if (file.error() != QFileDevice::NoError)
        throw std::runtime_error((path + u": "_s + file.errorString()).toStdString());
    return nlohmann::ordered_json::parse(content.cbegin(), content.cend());
}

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
        const Map parsed = readStoreFile(file);
        if (parsed.is_object()) {
            Map data = Map::object();
            for (const auto& [key, value] : parsed.items()) {
                if (value.is_string() || value.is_boolean())
                    data[key] = value;
            }
            return std::unique_ptr<KvStore>(new KvStore(file, std::move(data)));
        }
    } catch (const std::exception& error) {
        logVpnError(u"Хранилище не читается, начинаем с чистого листа"_s, error);
    }

    // Unreadable, or not a JSON object: keep it aside and start empty.
    const QByteArray broken = QFile::encodeName(file + u".broken"_s);
    (void)::rename(QFile::encodeName(file).constData(), broken.constData());
    std::unique_ptr<KvStore> store(new KvStore(file, Map::object()));
    store->flush();
    return store;
}

KvStore::Map KvStore::migrate(const QStringList& legacyDirectories)
{
    for (const QString& directory : legacyDirectories) {
        const std::optional<LegacyMmkv::Entries> entries = LegacyMmkv::read(directory);
        if (!entries)
            continue;
        Map data = Map::object();
        for (const auto& [key, bytes] : *entries) {
            if (key == QLatin1StringView(kLegacyBooleanKey)) {
                if (const auto value = LegacyMmkv::decodeBool(bytes))
                    data[key8(key)] = *value;
            } else if (const auto value = LegacyMmkv::decodeString(bytes)) {
                data[key8(key)] = value->toStdString();
            }
        }
        logVpnInfo(u"Данные перенесены из MMKV: %1 ключей"_s.arg(data.size()));
        return data;
    }
    return Map::object();
}

std::optional<QString> KvStore::getString(const QString& key) const
{
    const auto it = m_data.find(key8(key));
    if (it == m_data.end() || !it->is_string())
        return std::nullopt;
    return QString::fromStdString(it->get_ref<const std::string&>());
}

bool KvStore::getBool(const QString& key) const
{
    const auto it = m_data.find(key8(key));
    return it != m_data.end() && it->is_boolean() && it->get<bool>();
}

void KvStore::setString(const QString& key, const QString& value)
{
    set(key, value.toStdString());
}

void KvStore::setBool(const QString& key, bool value)
{
    set(key, value);
}

void KvStore::set(const QString& key, Map value)
{
    const std::string name = key8(key);
    const auto it = m_data.find(name);
    if (it != m_data.end() && *it == value)
        return;
    m_data[name] = std::move(value);
    flush();
}

void KvStore::remove(const QString& key)
{
    if (m_data.erase(key8(key)) > 0)
        flush();
}

bool KvStore::contains(const QString& key) const
{
    return m_data.contains(key8(key));
}

QStringList KvStore::keys() const
{
    QStringList keys;
    keys.reserve(qsizetype(m_data.size()));
    for (const auto& [key, value] : m_data.items())
        keys << QString::fromStdString(key);
    return keys;
}

void KvStore::flush()
{
    try {
        makePrivateDirectories(QFileInfo(m_file).absolutePath());
        const QString temporary = m_file + u".tmp"_s;
        writeSynced(temporary, m_data.dump(-1, ' ', false, Map::error_handler_t::replace));
        if (::rename(QFile::encodeName(temporary).constData(), QFile::encodeName(m_file).constData()) != 0)
            throwErrno(u"rename"_s, temporary);
    } catch (const std::exception& error) {
        logVpnError(u"Не удалось сохранить настройки"_s, error);
    }
}

} // namespace norv
