/*
 * Typed accessors for members of an nlohmann JSON object. Each one looks the key up through
 * member, which treats an absent or null member as none. It then checks the JSON type and throws
 * JsonReadError through wrongType when the type differs. requiredText and dateTime are built on
 * text.
 */
#include "json_members.h"

#include <cmath>

#include "utils/json/iso_date_time.h"

namespace norv::jsonmembers {
namespace {

const Json* member(const Json& object, const char* key)
{
    const auto found = object.find(key);
    // Null counts as absent, the same as a missing key.
    if (found == object.end() || found->is_null())
        return nullptr;
    return &*found;
}

[[noreturn]] void wrongType(const char* key, const char* expected)
{
    throw JsonReadError(std::string("\"") + key + "\" is not " + expected);
}

} // namespace

const Json& requireObject(const Json& value, const char* what)
{
    if (!value.is_object())
        throw JsonReadError(std::string(what) + " is not a JSON object");
    return value;
}

std::optional<QString> text(const Json& object, const char* key)
{
    const Json* value = member(object, key);
    if (!value)
        return std::nullopt;
    if (!value->is_string())
        wrongType(key, "a text");
    return fromJsonText(*value);
}

QString requiredText(const Json& object, const char* key)
{
    auto value = text(object, key);
    if (!value)
        throw JsonReadError(std::string("\"") + key + "\" is missing");
    return std::move(*value);
}

std::optional<qint64> integer(const Json& object, const char* key)
{
    const Json* value = member(object, key);
    if (!value)
        return std::nullopt;
    if (value->is_number_integer()) {
        // An unsigned value above INT64_MAX, such as 2^63, would wrap negative in get<int64_t>, so
        // it is rejected.
        if (value->is_number_unsigned() && value->get<std::uint64_t>() > std::uint64_t(INT64_MAX))
            wrongType(key, "a 64-bit integer");
        return value->get<std::int64_t>();
    }
    if (value->is_number_float()) {
        // Truncates towards zero: 2.9 gives 2 and -2.9 gives -2. NaN fails both range checks
        // below.
        const double truncated = std::trunc(value->get<double>());
        // 2^63 itself does not fit; every double below it does.
        if (!(truncated >= -9223372036854775808.0 && truncated < 9223372036854775808.0))
            wrongType(key, "a 64-bit integer");
        return qint64(truncated);
    }
    wrongType(key, "a number");
}

std::optional<QDateTime> dateTime(const Json& object, const char* key)
{
    const auto value = text(object, key);
    return value ? parseIsoDateTime(*value) : std::nullopt;
}

bool isTrue(const Json& object, const char* key)
{
    const auto found = object.find(key);
    // Compares with the JSON boolean true, so any other value, such as the text "true", gives
    // false.
    return found != object.end() && *found == true;
}

} // namespace norv::jsonmembers
