/*
 * Reads a vmess link's JSON object into VmessMembers and tracks whether every member is flat.
 * readObjectMembers calls the lambda once per member, with the reader on its value. Known names
 * fill the text slot at their index in kNames, and unknown names only count towards flatness.
 */
#include "vmess_members.h"

#include <algorithm>

#include "utils/json/json_reader.h"

namespace norv {
namespace {

// Written back the same by a JSON writer only as a plain integer.
bool plainInteger(QStringView number)
{
    // Eighteen digits always fit in 64 bits; "12" passes, while "1.0", "1e3" and "-0" fail.
    const QStringView digits = number.startsWith(u'-') ? number.sliced(1) : number;
    return digits.size() <= 18 && number != u"-0" && !digits.contains(u'.') && !digits.contains(u'e')
           && !digits.contains(u'E');
}

} // namespace

std::optional<VmessMembers> VmessMembers::read(QStringView json)
{
    VmessMembers members;
    const bool read = readObjectMembers(json, [&members](QStringView key, JsonReader& reader) {
        const auto name = std::find(kNames.begin(), kNames.end(), key);
        const JsonReader::Kind kind = reader.peek();
        const bool nested = kind == JsonReader::Kind::array || kind == JsonReader::Kind::object;
        if (name == kNames.end()) {
            // An unknown number is read raw so its text can be checked; any other unknown value is
            // skipped.
            if (kind == JsonReader::Kind::number)
                members.m_flat = members.m_flat && plainInteger(reader.readRaw());
            else
                reader.skipValue();
            members.m_flat = members.m_flat && !nested;
            return true;
        }
        // kNames lists the names in the order of Name, so the offset is the Name value.
        std::optional<QStringView>& text = members.m_texts[name - kNames.begin()];
        if (kind == JsonReader::Kind::null) {
            reader.readNull();
            text.reset();
        } else if (kind == JsonReader::Kind::string) {
            QString storage;
            text = reader.readStringView(storage);
            // Storage is filled only when the string needed decoding; moving a QString keeps its
            // buffer, so the view stays valid in m_decoded.
            if (!storage.isNull())
                members.m_decoded.append(std::move(storage));
        } else {
            text = reader.readRaw();
            members.m_flat = members.m_flat && !nested && (kind != JsonReader::Kind::number || plainInteger(*text));
        }
        return true;
    });
    if (!read)
        return std::nullopt;
    return members;
}

} // namespace norv
