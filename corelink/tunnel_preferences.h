#pragma once

#include <optional>
#include <vector>

#include <QString>

#include "tunnel_protocol.h"

namespace corelink {

// One saved tunnel configuration as the preferences file holds it.
struct TunnelRecord {
    QString id;
    QString localizedDescription;
    bool enabled = false;
    std::optional<TunnelProtocol> protocol;

    bool operator==(const TunnelRecord&) const = default;
};

// The file of saved tunnel configurations, tunnels.json in the app's config
// directory (0600 in a 0700 directory). Failures throw TunnelError.
class TunnelPreferences {
public:
    static constexpr int kFormatVersion = 1;

    explicit TunnelPreferences(QString filePath);
    // $XDG_CONFIG_HOME/norv-vpn/tunnels.json
    static TunnelPreferences standard();

    const QString& filePath() const { return m_filePath; }

    // Every saved configuration, in saved order; none when there is no file.
    // A damaged file is set aside as tunnels.json.broken (so the next load
    // starts afresh) and reported; a file of a newer format is left alone
    // and reported.
    std::vector<TunnelRecord> load() const;
    // Inserts or replaces the record with the same id.
    void store(const TunnelRecord& record) const;
    // Throws when no record has that id.
    void remove(const QString& id) const;

    bool operator==(const TunnelPreferences&) const = default;

private:
    void write(const std::vector<TunnelRecord>& records) const;

    QString m_filePath;
};

} // namespace corelink
