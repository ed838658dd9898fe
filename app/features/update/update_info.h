// Dormant in this edition: only the update controller reads these, and it never checks.
#pragma once

#include <optional>

#include <QObject>
#include <QString>

#include <nlohmann/json.hpp>

namespace norv {

// The installer or package an update offers.
struct UpdateDownload {
    QString url;
    std::optional<QString> fallbackUrl;
    // The file name to save it under; checked before use.
    QString name;
    // Bytes; 0 when unknown.
    qint64 size = 0;
    std::optional<QString> sha256;

    // Throws JsonReadError when "url" or "name" is missing or a member has
    // the wrong type.
    static UpdateDownload fromJson(const nlohmann::ordered_json& object);
};

// What the update endpoint says about the newest version.
class AppUpdateInfo {
    Q_GADGET
    Q_PROPERTY(QString latest MEMBER latest CONSTANT)
    Q_PROPERTY(bool updateAvailable MEMBER updateAvailable CONSTANT)
    Q_PROPERTY(bool mandatory MEMBER mandatory CONSTANT)
    Q_PROPERTY(QString notes MEMBER notes CONSTANT)
    Q_PROPERTY(QString releaseUrl MEMBER releaseUrl CONSTANT)

public:
    QString latest;
    bool updateAvailable = false;
    bool mandatory = false;
    QString notes;
    QString releaseUrl;
    std::optional<UpdateDownload> download;

    // Text members must be texts or null, "minVersion" included; a
    // "download" that is not an object counts as none. Throws JsonReadError.
    static AppUpdateInfo fromJson(const nlohmann::ordered_json& object);
};

} // namespace norv
