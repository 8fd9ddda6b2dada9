/*
 * Reads one pulse recording into a tape of at most one block. read_csw first peeks at the version,
 * goes back to the start and has read_csw_file parse the header, check it and decode the pulses. A
 * recording that does not read goes to the report callback and leaves a tape with only its header,
 * while an input/output error fails the whole call.
 */
#include "tape/csw_file.h"

#include <array>
#include <utility>
#include <vector>

#include <fmt/format.h>

#include "record/record_reader.h"
#include "tape/blocks/block_table.h"
#include "tape/blocks/csw_recording.h"

namespace zarvel {
namespace {

ReadResult<void> damaged_unless(bool fine, std::string text) {
  if (fine) return {};
  return tl::unexpected(ReadError::damaged(std::move(text)));
}

struct CswFile {
  std::uint8_t major = 0;
  CSWRecording recording;
};

// Every field up to the pulses, by version; then the pulses to the end of the file.
ReadResult<CswFile> read_csw_file(TapeReader& reader) {
  RecordReader record(reader, "CSW recording");
  CswFile file;
  CSWRecording& recording = file.recording;
  std::array<std::uint8_t, kCswSignature.size()> signature{};
  std::uint8_t minor = 0;  // any: 1.01 and 2.01 files read as 1.00 and 2.00 do
  std::uint8_t compression = 0;
  std::uint8_t flags = 0;
  // The version is checked before anything else is read, since it decides which of the two layouts
  // below follows. The minor number takes no part in that choice.
  if (!record.field("signature", reader.read_array(signature)) ||
      !record.field("major", reader.read_u8(), file.major) ||
      !record.field("minor", reader.read_u8(), minor) ||
      !record.field("major", damaged_unless(file.major == 1 || file.major == 2,
                                            fmt::format("no CSW version {}", file.major)))) {
    return record.failure();
  }
  // The signature and version take 25 bytes; the 7 read here make a header of 32.
  if (file.major == 1) {
    std::uint16_t rate = 0;
    std::array<std::uint8_t, 3> reserved{};
    if (!record.field("sample_rate", reader.read_u16(), rate) ||
        !record.field("compression", reader.read_u8(), compression) ||
        !record.field("flags", reader.read_u8(), flags) ||
        !record.field("reserved", reader.read_array(reserved))) {
      return record.failure();
    }
    recording.sample_rate = rate;
  } else {
    // This layout has 27 fixed bytes after the first 25, then the extension: with extension_length
    // 10 the pulses start at byte 62. The application and extension bytes are read only to get
    // past them.
    std::uint8_t extension_length = 0;
    std::array<std::uint8_t, 16> application{};
    std::vector<std::uint8_t> extension;
    if (!record.field("sample_rate", reader.read_u32(), recording.sample_rate) ||
        !record.field("total_pulses", reader.read_u32(), recording.stored_pulses) ||
        !record.field("compression", reader.read_u8(), compression) ||
        !record.field("flags", reader.read_u8(), flags) ||
        !record.field("extension_length", reader.read_u8(), extension_length) ||
        !record.field("application", reader.read_array(application)) ||
        !record.field("extension", reader.read_bytes(extension_length), extension)) {
      return record.failure();
    }
  }
  std::vector<std::uint8_t> pulses;
  // The checks come before the compression byte is cast to the enum, so the cast sees only 1 or 2.
  // A 2 passes in a version 2 file and is damaged in a version 1 file.
  if (!record.field("sample_rate",
                    damaged_unless(recording.sample_rate > 0, "a recording at 0 Hz")) ||
      !record.field("compression",
                    damaged_unless(compression == 1 || (compression == 2 && file.major == 2),
                                   fmt::format("{} is no compression of version {}", compression,
                                               file.major))) ||
      !record.field("pulses", reader.read_to_end(), pulses)) {
    return record.failure();
  }
  recording.compression = static_cast<CswCompression>(compression);
  recording.pause = 0;                       // the recording holds its own silences
  recording.first_level = (flags & 1) != 0;  // the other bits mean nothing yet
  recording.pulses = DataPayload(std::move(pulses), 8);
  // Decoding now lets pulses that do not decode fail the read, under the pulses field, and gives
  // the count that version 1 needs below.
  auto decoded = summarise_csw(recording.pulses, recording.compression);
  if (!record.field("pulses", decoded ? ReadResult<void>()
                                      : tl::unexpected(ReadError::damaged(decoded.error())))) {
    return record.failure();
  }
  recording.decoded = *decoded;
  // Version 1 does not count its pulses.
  if (file.major == 1) recording.stored_pulses = static_cast<std::uint32_t>(decoded->pulses);
  return file;
}

}  // namespace

Result<TzxData> read_csw(TapeReader& reader, const BlockFailureSink& report) {
  TzxData tape;
  tape.header = {.major = 0, .minor = 0, .format = TapeFormat::Csw};
  // The version names the file even when the rest does not read.
  const std::uint64_t start = reader.position();
  // These reads may fail without ending the call: a file cut after the major byte still gets that
  // number and keeps minor 0. The seek back to start is needed because read_csw_file reads the
  // signature again.
  if (reader.seek(start + kCswSignature.size())) {
    if (auto major = reader.read_u8()) tape.header.major = *major;
    if (auto minor = reader.read_u8()) tape.header.minor = *minor;
  }
  (void)reader.seek(start);
  auto file = read_csw_file(reader);
  if (!file) {
    if (file.error().is_input_output_failure()) {
      return tl::unexpected(Failure{"IO error: " + file.error().root().text()});
    }
    report(BlockFailure{std::nullopt, 0, file.error(), "CSW recording"});
    return tape;
  }
  tape.blocks.push_back(block_of(std::move(file->recording)));
  return tape;
}

}  // namespace zarvel
