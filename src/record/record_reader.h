// The convention every record reader follows: fields in file order, and on the first
// failure a context frame naming field and record, then a rewind to the record's start.
//
//   ReadResult<PureTone> read_PureTone(TapeReader& reader) {
//     RecordReader record(reader, "PureTone");
//     PureTone tone;
//     if (!record.field("length_pulse", reader.read_u16(), tone.length_pulse) ||
//         !record.field("length_tone", reader.read_u16(), tone.length_tone)) {
//       return record.failure();
//     }
//     return tone;
//   }
#ifndef ZARVEL_RECORD_RECORD_READER_H_
#define ZARVEL_RECORD_RECORD_READER_H_

#include <cstddef>
#include <optional>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "record/read_error.h"
#include "record/tape_reader.h"

namespace zarvel {

class RecordReader {
 public:
  RecordReader(TapeReader& reader, std::string_view record)
      : reader_(reader), record_(record), start_(reader.position()) {}

  // Stores a successful read in `out` and returns true; otherwise keeps the framed error,
  // rewinds, and returns false. The frame's location is the caller's line.
  template <typename T, typename U>
  bool field(std::string_view name, ReadResult<T> result, U& out,
             const char* file = __builtin_FILE(), int line = __builtin_LINE()) {
    if (result) {
      out = std::move(*result);
      return true;
    }
    fail(std::move(result.error()).in_field(name, record_, file, line));
    return false;
  }

  // A check of what was read so far (a count against the bytes left), framed like a field.
  bool field(std::string_view name, ReadResult<void> result, const char* file = __builtin_FILE(),
             int line = __builtin_LINE()) {
    if (result) return true;
    fail(std::move(result.error()).in_field(name, record_, file, line));
    return false;
  }

  // For reads that produce no value (a magic), and for magics that fail without a frame.
  bool check(ReadResult<void> result) {
    if (result) return true;
    fail(std::move(result.error()));
    return false;
  }

  // The kept error; call once after a field or check returned false.
  tl::unexpected<ReadError> failure() { return tl::unexpected(std::move(*error_)); }

 private:
  void fail(ReadError error) {
    if (auto rewound = reader_.seek(start_); !rewound) {
      error = ReadError::rewind_failed(std::move(error), std::move(rewound.error()));
    }
    error_ = std::move(error);
  }

  TapeReader& reader_;
  std::string_view record_;
  std::uint64_t start_;
  std::optional<ReadError> error_;
};

// Reads `count` entries with `read_entry` (TapeReader& -> ReadResult<Entry>), in file order;
// the first failure ends the list and is returned. The list grows by the entries read, never
// by `count` alone, so a count the bytes cannot hold fails at their end without a big
// allocation.
template <typename ReadEntry,
          typename Entry = typename std::invoke_result_t<ReadEntry&, TapeReader&>::value_type>
ReadResult<std::vector<Entry>> read_counted(TapeReader& reader, std::size_t count,
                                            ReadEntry read_entry) {
  std::vector<Entry> entries;
  for (std::size_t i = 0; i < count; ++i) {
    auto entry = read_entry(reader);
    if (!entry) return tl::unexpected(std::move(entry.error()));
    entries.push_back(std::move(*entry));
  }
  return entries;
}

}  // namespace zarvel

#endif  // ZARVEL_RECORD_RECORD_READER_H_
