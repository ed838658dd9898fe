#pragma once

#include <string>
#include <utility>

#include <QString>
#include <QStringList>
#include <QStringView>

#include <nlohmann/json.hpp>

// Building the core's configuration, where member order is the contract.
// Ordered objects keep their members in a vector whose entries cannot be
// moved (the keys are const), so each growth copies every member subtree;
// and nlohmann's brace lists build a temporary array per member. These
// helpers put members straight into reserved room instead.
namespace norv::xrayjson {

using Json = nlohmann::ordered_json;

// Nearly every text here is ASCII: narrowed straight into the string,
// without the QByteArray that toStdString() goes through.
inline std::string utf8(QStringView text)
{
    std::string result(size_t(text.size()), '\0');
    char* out = result.data();
    for (const QChar c : text) {
        if (c.unicode() >= 0x80)
            return text.toUtf8().toStdString();
        *out++ = char(c.unicode());
    }
    return result;
}

// An empty object with room for `members` members.
inline Json objectWithRoom(size_t members)
{
    Json object(Json::value_t::object);
    object.get_ref<Json::object_t&>().reserve(members);
    return object;
}

// Appends a member the object does not have yet.
inline void add(Json& object, const char* key, Json value)
{
    object.get_ref<Json::object_t&>().emplace_back(key, std::move(value));
}

inline void addMembers(Json&) {}

template <typename Value, typename... Rest>
void addMembers(Json& object, const char* key, Value&& value, Rest&&... rest)
{
    add(object, key, Json(std::forward<Value>(value)));
    addMembers(object, std::forward<Rest>(rest)...);
}

// An object of key/value arguments in order, with room for `spare` more.
template <size_t spare = 0, typename... Members>
Json object(Members&&... members)
{
    static_assert(sizeof...(Members) % 2 == 0, "keys and values come in pairs");
    Json result = objectWithRoom(sizeof...(Members) / 2 + spare);
    addMembers(result, std::forward<Members>(members)...);
    return result;
}

// An array holding just `value`.
inline Json single(Json value)
{
    Json array(Json::value_t::array);
    array.get_ref<Json::array_t&>().push_back(std::move(value));
    return array;
}

// Any list of texts, views included.
template <typename Texts>
Json textListOf(const Texts& items)
{
    Json array(Json::value_t::array);
    auto& list = array.get_ref<Json::array_t&>();
    list.reserve(size_t(items.size()));
    for (const auto& item : items)
        list.emplace_back(utf8(item));
    return array;
}

inline Json textList(const QStringList& items)
{
    return textListOf(items);
}

} // namespace norv::xrayjson
