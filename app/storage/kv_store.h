#pragma once

#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include <QCoro/QCoroTask>
#include <QString>
#include <QStringList>

namespace norv {

// The settings store: an insertion-ordered map of text keys to text or
// boolean values, written through to one JSON file after every change.
// Used from the UI thread only; writes are synchronous.
class KvStore {
public:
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
    static std::unique_ptr<KvStore> open(const QString& file, const QStringList& legacyDirectories);

    std::optional<QString> getString(const QString& key) const;
    void setString(const QString& key, const QString& value);
    bool getBool(const QString& key) const;
    void setBool(const QString& key, bool value);
    void remove(const QString& key);

    bool contains(const QString& key) const;
    // Keys in the map's order.
    QStringList keys() const;
    const QString& file() const { return m_file; }

    using Value = std::variant<QString, bool>;

private:
    // One member of the map with its JSON text ("key":value) kept ready, so
    // that a flush only joins texts instead of encoding megabytes again.
    struct Entry {
        QString key;
        Value value;
        std::string member;
    };
    using Map = std::vector<Entry>;

    KvStore(QString file, Map data);

    static Entry makeEntry(QString key, Value value);
    Map::iterator find(const QString& key);
    Map::const_iterator find(const QString& key) const;
    void set(const QString& key, Value value);
    void flush();
    // The whole map as one compact JSON object.
    std::string encoded() const;
    static Map migrate(const QStringList& legacyDirectories);
    static Map parse(const QByteArray& content);

    QString m_file;
    Map m_data;
};

} // namespace norv
