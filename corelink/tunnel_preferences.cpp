/*
 * Reads and writes the JSON file of saved tunnel configurations: a top-level object with an
 * integer "version" and a "tunnels" array of records. parse sets damaged content apart, as
 * DamagedContent, from a file of a newer format, which becomes a TunnelError at once. load turns
 * damaged content into a TunnelError after renaming the file aside. store and remove read, modify
 * and rewrite the whole list through load, so a damaged or newer file makes them fail too instead
 * of being overwritten.
 */
#include "tunnel_preferences.h"

#include <QFile>
#include <QFileInfo>

#include "json_text.h"
#include "private_file.h"
#include "runtime_paths.h"
#include "tunnel_error.h"

namespace corelink {

using norv::tunnel::fromStd;
using norv::tunnel::toStd;
using Json = nlohmann::ordered_json;

namespace {

// The content is not a tunnel list of any version we know.
class DamagedContent : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A missing member or a wrong type throws a JSON exception, which parse rewraps as DamagedContent.
TunnelRecord recordFromJson(const Json& json)
{
    TunnelRecord record;
    record.id = fromStd(json.at("id").get<std::string>());
    if (record.id.isEmpty())
        throw DamagedContent("a configuration has no id");
    record.localizedDescription = fromStd(json.at("localizedDescription").get<std::string>());
    record.enabled = json.at("enabled").get<bool>();
    // A null protocol leaves the record without one, while a protocol of the wrong shape throws
    // from fromJson.
    if (const auto& protocol = json.at("protocol"); !protocol.is_null())
        record.protocol = TunnelProtocol::fromJson(protocol);
    return record;
}

Json recordToJson(const TunnelRecord& record)
{
    return {
        {"id", toStd(record.id)},
        {"localizedDescription", toStd(record.localizedDescription)},
        {"enabled", record.enabled},
        {"protocol", record.protocol ? record.protocol->toJson() : Json(nullptr)},
    };
}

std::vector<TunnelRecord> parse(const QByteArray& content)
{
    // The final false disables exceptions, so malformed text yields a discarded value instead of
    // throwing.
    const Json document = Json::parse(content.constBegin(), content.constEnd(), nullptr, false);
    if (document.is_discarded())
        throw DamagedContent("not JSON");
    if (!document.is_object())
        throw DamagedContent("not a JSON object");
    const auto version = document.find("version");
    // The version must be a positive integer, so 0, the string "1" or 1.5 all count as damage.
    if (version == document.end() || !version->is_number_integer() || version->get<int>() < 1)
        throw DamagedContent("no format version");
    // A newer format is reported without DamagedContent, so load leaves such a file where it is.
    if (version->get<int>() > TunnelPreferences::kFormatVersion)
        throw TunnelError(QStringLiteral("The tunnel configurations were saved by a newer version of Norv VPN "
                                         "(format %1)")
                              .arg(version->get<int>()));
    std::vector<TunnelRecord> records;
    try {
        const auto& tunnels = document.at("tunnels");
        if (!tunnels.is_array())
            throw DamagedContent("\"tunnels\" is not a list");
        for (const auto& entry : tunnels)
            records.push_back(recordFromJson(entry));
    } catch (const Json::exception& error) {
        throw DamagedContent(error.what());
    } catch (const std::invalid_argument& error) {
        throw DamagedContent(error.what());
    }
    return records;
}

} // namespace

TunnelPreferences::TunnelPreferences(QString filePath) : m_filePath(std::move(filePath)) {}

TunnelPreferences TunnelPreferences::standard()
{
    return TunnelPreferences(norv::tunnel::configDirectory() + QStringLiteral("/tunnels.json"));
}

std::vector<TunnelRecord> TunnelPreferences::load() const
{
    QFile file(m_filePath);
    if (!file.exists())
        return {};
    if (!file.open(QIODevice::ReadOnly))
        throw TunnelError(
            QStringLiteral("Cannot read the tunnel configurations in %1: %2").arg(m_filePath, file.errorString()));
    const QByteArray content = file.readAll();
    file.close();
    try {
        return parse(content);
    } catch (const DamagedContent& error) {
        // Removing an older .broken file first lets the rename succeed, since QFile::rename does
        // not overwrite an existing file; if it still fails, the message leaves out the set-aside
        // note.
        const QString broken = m_filePath + QStringLiteral(".broken");
        QFile::remove(broken);
        const bool setAside = QFile::rename(m_filePath, broken);
        throw TunnelError(QStringLiteral("The tunnel configurations in %1 are damaged (%2)%3")
                              .arg(m_filePath, QString::fromUtf8(error.what()),
                                   setAside
                                       ? QStringLiteral("; they were set aside as %1").arg(QFileInfo(broken).fileName())
                                       : QString()));
    }
}

void TunnelPreferences::store(const TunnelRecord& record) const
{
    auto records = load();
    const auto existing = std::find_if(records.begin(), records.end(),
                                       [&](const TunnelRecord& r) { return r.id == record.id; });
    if (existing == records.end())
        records.push_back(record);
    else
        *existing = record;
    write(records);
}

void TunnelPreferences::remove(const QString& id) const
{
    auto records = load();
    const auto removed = std::erase_if(records, [&](const TunnelRecord& r) { return r.id == id; });
    // Every record with the id is erased, and finding none is an error.
    if (removed == 0)
        throw TunnelError(QStringLiteral("The VPN configuration is not saved"));
    write(records);
}

void TunnelPreferences::write(const std::vector<TunnelRecord>& records) const
{
    Json list = Json::array();
    for (const auto& record : records)
        list.push_back(recordToJson(record));
    // ordered_json keeps "version" before "tunnels", and dump(2) indents by two spaces.
    const Json document = {{"version", kFormatVersion}, {"tunnels", list}};
    try {
        norv::tunnel::writePrivateFile(m_filePath, QByteArray::fromStdString(document.dump(2)));
    } catch (const norv::tunnel::FileError& error) {
        throw TunnelError(
            QStringLiteral("Cannot save the tunnel configurations: %1").arg(QString::fromUtf8(error.what())));
    }
}

} // namespace corelink
