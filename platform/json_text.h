#pragma once

#include <optional>
#include <string>

#include <QString>
#include <nlohmann/json.hpp>

namespace norv::tunnel {

inline std::string toStd(const QString& text)
{
    return text.toStdString();
}

inline QString fromStd(const std::string& text)
{
    return QString::fromStdString(text);
}

// The member as text, or nothing when it is absent or not a string.
inline std::optional<QString> textMember(const nlohmann::ordered_json& object, const char* key)
{
    if (!object.is_object())
        return std::nullopt;
    const auto found = object.find(key);
    if (found == object.end() || !found->is_string())
        return std::nullopt;
    return fromStd(found->get<std::string>());
}

inline nlohmann::ordered_json textOrNull(const std::optional<QString>& text)
{
    return text ? nlohmann::ordered_json(toStd(*text)) : nlohmann::ordered_json(nullptr);
}

} // namespace norv::tunnel
