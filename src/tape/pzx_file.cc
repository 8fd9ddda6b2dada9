/*
 * Turns a chain of tagged, sized blocks into the tape model. read_pzx walks the chain: it reads
 * tag and size, lets read_body choose a reader for the tag, and then seeks to the end worked out
 * from the size, wherever that reader stopped. Body readers therefore need not consume their whole
 * block. Failures travel back as results, and the loop alone decides whether to give up, end the
 * tape or go on with the next block. Header strings are rebuilt as archive info entries, and the
 * first header also sets the tape's version.
 */
#include "tape/pzx_file.h"

#include <algorithm>
#include <array>
#include <string>
#include <utility>
#include <vector>

#include <fmt/format.h>

#include "record/budget.h"
#include "record/record_reader.h"
#include "tape/blocks/archive_info.h"
#include "tape/blocks/block_table.h"
#include "tape/blocks/pause_or_stop_tape_command.h"
#include "tape/blocks/pzx_blocks.h"
#include "tape/blocks/stop_tape_if_48k.h"
#include "tape/blocks/text_description.h"
#include "tape/tzx_data.h"
#include "text/display_text.h"

namespace zarvel {
namespace {

using Tag = std::array<std::uint8_t, 4>;

// `text` must hold at least four characters; those after the fourth are ignored.
constexpr Tag tag_of(std::string_view text) {
  return {static_cast<std::uint8_t>(text[0]), static_cast<std::uint8_t>(text[1]),
          static_cast<std::uint8_t>(text[2]), static_cast<std::uint8_t>(text[3])};
}

// The header's information keys and the archive info entries they fill.
struct InfoKey {
  std::string_view key;
  ArchiveInfoEntryType type;
};
constexpr InfoKey kInfoKeys[] = {
    {"Publisher", ArchiveInfoEntryType::SoftwareHousePublisher},
    {"Author", ArchiveInfoEntryType::Author},
    {"Year", ArchiveInfoEntryType::YearPublished},
    {"Language", ArchiveInfoEntryType::Language},
    {"Type", ArchiveInfoEntryType::GameUtilityType},
    {"Price", ArchiveInfoEntryType::Price},
    {"Protection", ArchiveInfoEntryType::ProtectionSchemeLoader},
    {"Origin", ArchiveInfoEntryType::Origin},
    {"Comment", ArchiveInfoEntryType::Comment},
};

ArchiveInfoEntry info_entry(ArchiveInfoEntryType type, std::vector<std::uint8_t> text) {
  ArchiveInfoEntry entry;
  entry.entry_type = ByteEnum<ArchiveInfoEntryType>::Known(type, static_cast<std::uint8_t>(type));
  // The length field is one byte, so it stops at 255, while `text` keeps every byte: 300 bytes
  // give a length of 255 and a text of 300.
  entry.length = static_cast<std::uint8_t>(std::min<std::size_t>(text.size(), 255));
  entry.text = std::move(text);
  return entry;
}

// The title, then key and value pairs; a key of its own goes to a comment "key: value". No
// block when the header holds no text.
std::optional<ArchiveInfo> header_info(std::span<const std::uint8_t> strings) {
  std::vector<std::vector<std::uint8_t>> parts;
  while (!strings.empty()) {
    const auto end = std::find(strings.begin(), strings.end(), 0);
    parts.emplace_back(strings.begin(), end);
    // Steps over the zero as well; the minimum covers a last string that has none. For "Game", 0,
    // "Year", 0, "1985" the last step is min(5, 4) = 4, which leaves the span empty and ends the
    // loop with three parts. Two zeros in a row give an empty part, which keeps keys and values
    // paired.
    strings = strings.subspan(std::min<std::size_t>(end - strings.begin() + 1, strings.size()));
  }
  ArchiveInfo info;
  if (!parts.empty() && !parts[0].empty()) {
    info.entries.push_back(info_entry(ArchiveInfoEntryType::FullTitle, parts[0]));
  }
  // Part 0 is the title, so keys stand at the odd indexes. A last key without a value gets an
  // empty one.
  for (std::size_t i = 1; i < parts.size(); i += 2) {
    // `key` looks into parts[i], so that part must stay in place while the key is compared; only
    // the value is moved out.
    const std::string_view key(reinterpret_cast<const char*>(parts[i].data()), parts[i].size());
    std::vector<std::uint8_t> value;
    if (i + 1 < parts.size()) value = std::move(parts[i + 1]);
    const auto* known = std::find_if(std::begin(kInfoKeys), std::end(kInfoKeys),
                                     [&](const InfoKey& k) { return k.key == key; });
    if (known != std::end(kInfoKeys)) {
      info.entries.push_back(info_entry(known->type, std::move(value)));
    } else {
      std::vector<std::uint8_t> text(parts[i]);
      text.insert(text.end(), {':', ' '});
      text.insert(text.end(), value.begin(), value.end());
      info.entries.push_back(info_entry(ArchiveInfoEntryType::Comment, std::move(text)));
    }
  }
  if (info.entries.empty()) return std::nullopt;
  // The TZX block counts its entries in a byte.
  if (info.entries.size() > 255) info.entries.resize(255);
  info.entry_count = static_cast<std::uint8_t>(info.entries.size());
  info.length = 1;
  return info;
}

struct PzxHeader {
  std::uint8_t major = 0;
  std::uint8_t minor = 0;
  std::optional<ArchiveInfo> info;
};

ReadResult<PzxHeader> read_pzx_header(TapeReader& reader, std::uint32_t size) {
  RecordReader record(reader, "PZX header");
  PzxHeader header;
  Budget budget(size);
  std::vector<std::uint8_t> strings;
  // The two version bytes are charged to the block's size before they are read, so that the
  // strings take what is left of it.
  if (!record.field("major", budget.take(2)) ||
      !record.field("major", reader.read_u8(), header.major) ||
      !record.field("minor", reader.read_u8(), header.minor) ||
      !record.field("info", reader.read_bytes(budget.left()), strings)) {
    return record.failure();
  }
  header.info = header_info(strings);
  return header;
}

// The whole body is the text; as in info_entry, only the length field is held to 255.
ReadResult<TextDescription> read_browse_point(TapeReader& reader, std::uint32_t size) {
  RecordReader record(reader, "PZX browse point");
  TextDescription text;
  if (!record.field("text", reader.read_bytes(size), text.text)) return record.failure();
  text.length = static_cast<std::uint8_t>(std::min<std::size_t>(text.text.size(), 255));
  return text;
}

// Flags 0 stops the tape, 1 only on a 48K machine; the TZX blocks that do the same.
ReadResult<BlockPtr> read_stop(TapeReader& reader, std::uint32_t size) {
  RecordReader record(reader, "PZX stop");
  Budget budget(size);
  std::uint16_t flags = 0;
  if (!record.field("flags", budget.take(2)) || !record.field("flags", reader.read_u16(), flags)) {
    return record.failure();
  }
  // Every value other than 1 takes the unconditional stop, so flags of 2 act like 0.
  if (flags == 1) return block_of(StopTapeIf48K{});
  return block_of(PauseOrStopTapeCommand{.pause = 0});
}

template <typename Record>
ReadResult<BlockPtr> as_block(ReadResult<Record> record) {
  if (!record) return tl::unexpected(std::move(record.error()));
  return block_of(std::move(*record));
}

// The body of a block of `tag`; nullptr for a header without information.
ReadResult<BlockPtr> read_body(TapeReader& reader, const Tag& tag, std::uint32_t size,
                               TzxData& tape) {
  const std::string_view tag_text(reinterpret_cast<const char*>(tag.data()), tag.size());
  // The block table has the first say. An entry without a PZX reader falls through to the tags
  // handled here.
  if (const BlockTableEntry* entry = find_pzx_entry(tag_text); entry && entry->read_pzx) {
    return entry->read_pzx(reader, size);
  }
  if (tag == tag_of("BRWS")) return as_block(read_browse_point(reader, size));
  if (tag == tag_of("STOP")) return read_stop(reader, size);
  if (tag == tag_of(kPzxHeaderTag)) {
    auto header = read_pzx_header(reader, size);
    if (!header) return tl::unexpected(std::move(header.error()));
    // The first header gives the version; a later one adds only its information.
    if (tape.blocks.empty() && tape.header.major == 0) {
      tape.header.major = header->major;
      tape.header.minor = header->minor;
    }
    if (!header->info) return BlockPtr();
    return block_of(std::move(*header->info));
  }
  // Keeps only the tag and the size; the body is passed over by the caller's seek.
  return block_of(PzxUnknownBlock{.tag = tag, .size = size});
}

}  // namespace

Result<TzxData> read_pzx(TapeReader& reader, const BlockFailureSink& report) {
  TzxData tape;
  tape.header = Header{.major = 0, .minor = 0, .format = TapeFormat::Pzx};
  for (;;) {
    const std::uint64_t start = reader.position();
    // Probes one byte to tell a clean end of the chain from a block. Any other error is left for
    // the real read below, which reports it; the seek puts the byte back.
    auto first = reader.read_u8();
    if (!first && first.error().is_end_of_file()) break;
    if (!reader.seek(start)) break;

    Tag tag{};
    bool has_tag = false;
    std::uint32_t size = 0;
    const std::optional<std::uint64_t> file_size = reader.size();
    // A cut file is told as a cut TZX is: how far into which block it ends.
    const auto cut = [&](std::optional<std::uint64_t> declared) -> ReadResult<BlockPtr> {
      return tl::unexpected(cut_block(*file_size - start, tape.blocks.size() + 1, declared));
    };
    ReadResult<BlockPtr> block = [&]() -> ReadResult<BlockPtr> {
      // Tag and size take 8 bytes; with fewer left, no declared size can be given.
      if (file_size && *file_size - start < 8) return cut(std::nullopt);
      RecordReader record(reader, "PZX block");
      if (!record.field("tag", reader.read_array(tag))) return record.failure();
      has_tag = true;
      if (!record.field("size", reader.read_u32(), size)) return record.failure();
      // Summed in 64 bits so that a size near the 32-bit limit cannot wrap. With start 100 and
      // size 20 the end is 128; in a file of 120 bytes the block is cut, with 20 of its 28 bytes
      // there.
      const std::uint64_t end = start + 8 + std::uint64_t{size};
      if (file_size && end > *file_size) return cut(8 + std::uint64_t{size});
      return read_body(reader, tag, size, tape);
    }();
    // When the size was not read it is still 0, so for a cut tag or size this end lies past the
    // file and the loop stops below.
    const std::uint64_t end = start + 8 + std::uint64_t{size};
    if (!block) {
      // An input/output failure drops the blocks read so far; every other failure keeps them.
      if (block.error().is_input_output_failure()) {
        return tl::unexpected(Failure{"IO error: " + block.error().root().text()});
      }
      const std::string name = has_tag
                                   ? fmt::format("PZX block '{}' at byte {}", tape_text(tag), start)
                                   : fmt::format("PZX block at byte {}", start);
      report(BlockFailure{std::nullopt, tape.blocks.size(), block.error(), name, start});
      // A block whose end is in the file is skipped whole; otherwise the chain is lost.
      if (!reader.size() || end > *reader.size() || !reader.seek(end)) break;
      continue;
    }
    // Null stands for a header without information, which adds no block and is no failure.
    if (*block) tape.blocks.push_back(std::move(*block));
    // A body reader reads what it needs; the rest of the block is skipped.
    if (!reader.seek(end)) break;
  }
  return tape;
}

}  // namespace zarvel
