#pragma once

#include "fuzz_support.h"
#include "utils/json/json_reader.h"

namespace fuzzsupport {

// A stored list of records: refused as a whole with JsonReadError (the
// repository then starts empty) or read, in which case what is written back
// reads the same.
template <typename Record>
QList<Record> checkStoredList(const QString& text)
{
    QList<Record> records;
    try {
        records = Record::listFromJson(text);
    } catch (const norv::JsonReadError&) {
        return {};
    }
    check(Record::listFromJson(Record::listToJson(records)) == records, "the list reads back as stored");
    return records;
}

} // namespace fuzzsupport
