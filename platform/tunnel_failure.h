#pragma once

#include <optional>

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <nlohmann/json.hpp>

namespace norv::tunnel {

// A failure the user is told about, as one text that crosses every channel
// unchanged (replies, the last disconnect error, status events): a JSON
// object with the failure's kind, the values its message needs and the
// English message. The app shows it from its catalogue in the user's
// language; logs and readers that do not know the kind use the English text.
//
// Kinds and their values, in order (the app has a text for each; a new kind is
// a line in its table and a text in each language):
//   CORE_MISSING             where the core was looked for, the settings file
//   CORE_UNTRUSTED           the core, why it is not trusted
//   CORE_TOO_OLD             the core, its version, the oldest version that works
//   GEO_FILES_MISSING        the core
//   TUN_UNUSABLE             the device, why it cannot be opened
//   PORT_IN_USE              the port, the program that holds it
//   CORE_CANNOT_START        the core, why
//   CORE_CRASHED             -
//   CORE_EXITED              exit code
//   CORE_STOPPED             -
//   CORE_FAILED              the core's own last lines
//   CORE_REFUSED             the core's own lines on the configuration it refused
//   CORE_NOT_ANSWERING       address of its metrics listener
//   NEEDS_APPROVAL           the executable to grant the right to
//   EXTENSION_MISSING        the directories looked in
//   EXTENSION_CANNOT_RUN     the extension, why
//   EXTENSION_NOT_ANSWERING  the extension
//   EXTENSION_FAILS          the extension, what it printed
//   EXTENSION_WRONG_IDENTITY the extension, its answer, the answer expected
//   EXTENSION_CANNOT_START   why
//   EXTENSION_STOPPED        -
//   TUNNEL_NOT_RUNNING       -
//   RELOAD_INTERRUPTED       -
//   MESSAGE                  -  (any other text, kept as it is)
// The problem codes of control_protocol.h are kinds too.
struct Failure {
    QString kind;
    QStringList values;
    QString english;
    std::optional<QDateTime> at; // when the tunnel went down with it
};

inline QString failureMessage(const QString& kind, const QStringList& values, const QString& english)
{
    nlohmann::ordered_json list = nlohmann::ordered_json::array();
    for (const QString& value : values)
        list.push_back(value.toStdString());
    const nlohmann::ordered_json object = {
        {"failure", kind.toStdString()}, {"values", std::move(list)}, {"text", english.toStdString()}};
    return QString::fromStdString(object.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace));
}

// `text` with the moment the tunnel went down with it; a moment it already
// has stays. Other texts become a failure of the kind MESSAGE.
inline QString failureAt(const QString& text, const QDateTime& at)
{
    auto object = nlohmann::ordered_json::parse(text.toStdString(), nullptr, false);
    if (!object.is_object() || !object.contains("failure"))
        object = nlohmann::ordered_json::parse(failureMessage(QStringLiteral("MESSAGE"), {}, text).toStdString());
    if (!object.contains("at"))
        object["at"] = at.toUTC().toString(Qt::ISODateWithMs).toStdString();
    return QString::fromStdString(object.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace));
}

// The failure a text carries, or none for any other text.
inline std::optional<Failure> parseFailure(const QString& text)
{
    if (!text.startsWith(QLatin1String("{\"failure\":")))
        return std::nullopt;
    const auto object = nlohmann::ordered_json::parse(text.toStdString(), nullptr, false);
    if (!object.is_object() || !object.contains("failure") || !object["failure"].is_string())
        return std::nullopt;
    Failure failure;
    failure.kind = QString::fromStdString(object["failure"].get<std::string>());
    if (const auto values = object.find("values"); values != object.end() && values->is_array())
        for (const auto& value : *values)
            failure.values << (value.is_string() ? QString::fromStdString(value.get<std::string>()) : QString());
    if (const auto english = object.find("text"); english != object.end() && english->is_string())
        failure.english = QString::fromStdString(english->get<std::string>());
    if (const auto at = object.find("at"); at != object.end() && at->is_string()) {
        const QDateTime moment = QDateTime::fromString(QString::fromStdString(at->get<std::string>()),
                                                       Qt::ISODateWithMs);
        if (moment.isValid())
            failure.at = moment;
    }
    return failure;
}

} // namespace norv::tunnel
