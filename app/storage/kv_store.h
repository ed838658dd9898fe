#pragma once

#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include <QCoro/QCoroTask>
#include <QString>
#include <QStringList>

namespace norv {

// A change the store could not write. The store's memory is back to what the
// file holds, so that the caller sees the state that is really saved.
class StoreWriteError : public std::runtime_error {
public:
    StoreWriteError(int error, const std::string& what) : std::runtime_error(what), m_error(error) {}
    // The errno of the failed step.
    int error() const { return m_error; }
    // The disk or the file size limit is full.
    bool diskFull() const;

private:
    int m_error;
};

// The settings store: an insertion-ordered map of text keys to text or
// boolean values, written through to one JSON file after every change, or
// once for a batch of changes. Used from the UI thread only; writes are
// synchronous.
//
// Several processes share the file: only the holder of the app's
// single-instance lock opens it for writing; anyone else opens it read-only.
class KvStore {
public:
    enum class Access { readWrite, readOnly };

    // Something found unreadable: what it was (never its content) and where
    // a copy of it was kept (empty when the store is read-only).
    struct Damage {
        QString what;
        QString keptAt;
    };

    // Changes made while a batch is open reach the file as one write when
    // the outermost batch commits (an inner batch's changes go with it). The
    // outermost batch ending without commit, or its write failing, takes the
    // changes back from memory.
    class Batch {
    public:
        explicit Batch(KvStore& store);
        ~Batch();
        Batch(const Batch&) = delete;
        Batch& operator=(const Batch&) = delete;
        // Throws StoreWriteError; the changes are then undone.
        void commit();

    private:
        KvStore& m_store;
        bool m_done = false;
    };

    // The store file's name inside the application-support directory.
    static constexpr auto kFileName = "norv_store.json";

    // Opens the store in the application-support directory (importing the
    // legacy store on a first start) and makes it the process-wide instance.
    // A second call returns the instance already open.
    static QCoro::Task<KvStore*> init();

    // The process-wide store; throws std::logic_error "KvStore.init() не вызван"
    // before init has completed.
    static KvStore& instance();
    static bool isInitialised();

    // Makes `store` the process-wide instance (init does this; tests and tools
    // pass a store opened elsewhere). Passing nullptr forgets the instance.
    static KvStore* setInstance(std::unique_ptr<KvStore> store);

    // Opens `file`; when it does not exist, imports the first legacy
    // directory that holds a legacy store and writes the file at once.
    // A damaged file loses only what cannot be read: the rest loads, the
    // file is kept aside as a numbered copy and damage() tells. Read-only,
    // nothing is written, moved or migrated; changes stay in memory.
    static std::unique_ptr<KvStore> open(const QString& file, const QStringList& legacyDirectories,
                                         Access access = Access::readWrite);

    // Setters and remove() throw StoreWriteError when the file cannot be
    // written; the change is then undone.
    std::optional<QString> getString(const QString& key) const;
    void setString(const QString& key, const QString& value);
    bool getBool(const QString& key) const;
    void setBool(const QString& key, bool value);
    void remove(const QString& key);

    // A stored text as the file holds it: a quoted JSON string in UTF-8.
    // It stays as it is when the store changes, so that another thread may
    // go on reading it.
    struct EncodedText {
        std::shared_ptr<const std::string> member;
        size_t valueAt = 0;
        std::string_view text() const { return std::string_view(*member).substr(valueAt); }
    };
    // None when `key` holds no text.
    std::optional<EncodedText> encodedText(const QString& key) const;

    bool contains(const QString& key) const;
    // Keys in the map's order.
    QStringList keys() const;
    const QString& file() const { return m_file; }
    bool isReadOnly() const { return m_access == Access::readOnly; }

    // What was found unreadable since the store opened, oldest first.
    const QList<Damage>& damage() const { return m_damage; }
    // Keeps `content`, which could not be read as `what`, beside the store
    // as the next numbered copy (never replacing one) and records the damage.
    // False when the copy could not be written.
    bool keepAside(const QString& what, const QByteArray& content);

    using Value = std::variant<QString, bool>;

private:
    // One member of the map with its JSON text ("key":value) kept ready, so
    // that a flush only joins texts instead of encoding megabytes again.
    // A long text is kept only there and decoded when it is read: held
    // decoded as well, the server list would take three times its size.
    struct Entry {
        QString key;
        Value value; // an empty text when `encodedOnly`
        std::shared_ptr<const std::string> member;
        size_t valueAt = 0; // where the value starts in `member`
        bool encodedOnly = false;

        bool holds(const Value& other) const { return !encodedOnly && value == other; }
        std::string_view encodedValue() const { return std::string_view(*member).substr(valueAt); }
    };
    // Texts longer than this, in bytes of JSON, stay encoded.
    static constexpr size_t kDecodedLimit = 16 * 1024;
    using Map = std::vector<Entry>;

    // How to take one change back: the entry as it was and where it stood,
    // or none when the key was new.
    struct Undo {
        QString key;
        std::optional<Entry> previous;
        size_t index = 0;
    };

    KvStore(QString file, Map data, Access access);

    static Entry makeEntry(QString key, Value value);
    // An entry of members read from the file as they stand.
    static Entry entryOf(QString key, std::string_view encodedKey, std::string_view encodedValue);
    Map::iterator find(const QString& key);
    Map::const_iterator find(const QString& key) const;
    void set(const QString& key, Value value);
    // Writes the map when no batch is open; on failure undoes the changes
    // since the last write and throws.
    void changed();
    void flush();
    // Opening goes on whatever happens; the next change reports a failure.
    void flushAtOpen();
    void rollBack();
    void recordDamage(const QString& what, const QString& keptAt);
    // The next free numbered name beside the store for a kept copy.
    QString nextBrokenName() const;
    // The whole map as one compact JSON object.
    std::string encoded() const;
    static Map migrate(const QStringList& legacyDirectories);
    // `damage` tells what was lost when not all of `content` could be read.
    static Map parse(const QByteArray& content, QString& damage);
    // The usual case without a document: one object of unique keys whose
    // values are texts and booleans. None for anything else.
    static std::optional<Map> parsePlain(std::string_view content);

    QString m_file;
    Map m_data;
    Access m_access;
    int m_batchDepth = 0;
    std::vector<Undo> m_undo;
    QList<Damage> m_damage;
};

} // namespace norv
