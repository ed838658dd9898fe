#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

#include <QString>

namespace toolkit {

class EncodableValue;
using EncodableList = std::vector<EncodableValue>;
using EncodableBytes = std::vector<std::uint8_t>;

// Insertion-ordered map with keys of any type: the order in which a caller
// builds a message is the order the receiver reads it in.
class EncodableMap {
public:
    using Entry = std::pair<EncodableValue, EncodableValue>;

    EncodableMap() = default;
    EncodableMap(std::initializer_list<Entry> entries);

    // Replaces the value of an existing key, otherwise appends.
    void set(EncodableValue key, EncodableValue value);
    const EncodableValue* find(const EncodableValue& key) const;
    const EncodableValue* find(const char* key) const;

    // Defined below EncodableValue: clang instantiates the entry type here.
    const std::vector<Entry>& entries() const { return m_entries; }
    std::size_t size() const;
    bool empty() const;
    std::vector<Entry>::const_iterator begin() const;
    std::vector<Entry>::const_iterator end() const;

    bool operator==(const EncodableMap& other) const;

private:
    std::vector<Entry> m_entries;
};

using EncodableVariant = std::variant<std::monostate, bool, std::int64_t, double, std::string, EncodableBytes,
                                      EncodableList, EncodableMap>;

// A value that can cross a channel: none, bool, 64-bit integer, double,
// UTF-8 text, bytes, list, or map. The variant is held, not inherited, so
// that the standard library's ordering templates never apply to it.
class EncodableValue {
public:
    EncodableValue() = default;
    template <typename T>
    requires std::is_constructible_v<EncodableVariant, T&&> EncodableValue(T&& value) : m_value(std::forward<T>(value))
    {
    }
    EncodableValue(const char* text) : m_value(std::string(text)) {}
    EncodableValue(int value) : m_value(static_cast<std::int64_t>(value)) {}
    EncodableValue(const QString& text) : m_value(text.toStdString()) {}

    bool isNull() const { return std::holds_alternative<std::monostate>(m_value); }
    template <typename T>
    bool is() const
    {
        return std::holds_alternative<T>(m_value);
    }
    template <typename T>
    const T* get() const
    {
        return std::get_if<T>(&m_value);
    }
    std::size_t index() const { return m_value.index(); }
    const EncodableVariant& variant() const { return m_value; }

    // A text as QString, or none when the value is not a text.
    std::optional<QString> toQString() const;
    // A number (integer or double) as double, or none.
    std::optional<double> toNumber() const;

    bool operator==(const EncodableValue& other) const;

private:
    EncodableVariant m_value;
};

inline std::size_t EncodableMap::size() const
{
    return m_entries.size();
}
inline bool EncodableMap::empty() const
{
    return m_entries.empty();
}
inline std::vector<EncodableMap::Entry>::const_iterator EncodableMap::begin() const
{
    return m_entries.begin();
}
inline std::vector<EncodableMap::Entry>::const_iterator EncodableMap::end() const
{
    return m_entries.end();
}

} // namespace toolkit
