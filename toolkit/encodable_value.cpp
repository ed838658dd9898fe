/*
 * Implements the insertion-ordered map and the value conversions and deep equality. Lookup and
 * replacement scan the entries linearly, and lists and maps are compared element by element, in
 * order.
 */
#include "encodable_value.h"

namespace toolkit {

// Goes through set, so a repeated key keeps its first position with the last value: {{"a", 1},
// {"a", 2}} holds one entry, "a" → 2.
EncodableMap::EncodableMap(std::initializer_list<Entry> entries)
{
    for (const auto& [key, value] : entries)
        set(key, value);
}

void EncodableMap::set(EncodableValue key, EncodableValue value)
{
    for (auto& entry : m_entries) {
        if (entry.first == key) {
            entry.second = std::move(value);
            return;
        }
    }
    m_entries.emplace_back(std::move(key), std::move(value));
}

const EncodableValue* EncodableMap::find(const EncodableValue& key) const
{
    for (const auto& entry : m_entries)
        if (entry.first == key)
            return &entry.second;
    return nullptr;
}

const EncodableValue* EncodableMap::find(const char* key) const
{
    // Matches only text keys whose bytes equal the given string.
    return find(EncodableValue(key));
}

// Order-sensitive: two maps holding the same pairs, added in different orders, compare unequal.
bool EncodableMap::operator==(const EncodableMap& other) const
{
    if (m_entries.size() != other.m_entries.size())
        return false;
    for (std::size_t i = 0; i < m_entries.size(); ++i)
        if (!(m_entries[i].first == other.m_entries[i].first) || !(m_entries[i].second == other.m_entries[i].second))
            return false;
    return true;
}

std::optional<QString> EncodableValue::toQString() const
{
    if (const auto* text = get<std::string>())
        return QString::fromStdString(*text);
    return std::nullopt;
}

std::optional<double> EncodableValue::toNumber() const
{
    // Integers beyond 2^53 are rounded to the nearest double.
    if (const auto* i = get<std::int64_t>())
        return static_cast<double>(*i);
    if (const auto* d = get<double>())
        return *d;
    return std::nullopt;
}

bool EncodableValue::operator==(const EncodableValue& other) const
{
    // Equal indices guarantee that get<T> below finds the same alternative in other, so its
    // dereference is never null.
    if (index() != other.index())
        return false;
    return std::visit(
        [&other](const auto& mine) {
            using T = std::decay_t<decltype(mine)>;
            const T& theirs = *other.get<T>();
            if constexpr (std::is_same_v<T, EncodableList>) {
                if (mine.size() != theirs.size())
                    return false;
                for (std::size_t i = 0; i < mine.size(); ++i)
                    if (!(mine[i] == theirs[i]))
                        return false;
                return true;
            } else if constexpr (std::is_same_v<T, std::monostate>) {
                return true;
            } else {
                // Doubles use ==, so NaN never equals itself. Maps use EncodableMap::operator==.
                return mine == theirs;
            }
        },
        m_value);
}

} // namespace toolkit
