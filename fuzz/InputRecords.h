#pragma once
// The records both fuzz inputs end with, read and written alike: a kind
// byte, then for a clock advance two bytes of milliseconds, for a datagram
// a byte saying which peer sends it, two bytes of length and the bytes.
// `Record` has `kind` (an enum with an Advance), `which`, `data` and `ms`.

#include "fuzz/ByteReader.h"

#include <string>
#include <vector>

namespace ostrel::fuzz {

template <class Record> std::vector<Record> ReadRecords(ByteReader& in, int kindCount)
{
    using Kind = decltype(Record::kind);
    std::vector<Record> records;
    while (!in.AtEnd()) {
        Record record;
        record.kind = static_cast<Kind>(in.Byte() % kindCount);
        if (record.kind == Kind::Advance) {
            record.ms = in.TwoBytes();
        } else {
            record.which = in.Byte();
            record.data = in.Bytes(static_cast<std::size_t>(in.TwoBytes()));
        }
        records.push_back(std::move(record));
    }
    return records;
}

template <class Record> void PutRecords(std::string& out, const std::vector<Record>& records)
{
    using Kind = decltype(Record::kind);
    for (const Record& record : records) {
        out.push_back(static_cast<char>(record.kind));
        if (record.kind == Kind::Advance) {
            ByteReader::PutTwoBytes(out, record.ms);
        } else {
            out.push_back(static_cast<char>(record.which));
            ByteReader::PutTwoBytes(out, static_cast<int>(record.data.size()));
            out += record.data;
        }
    }
}

}  // namespace ostrel::fuzz
