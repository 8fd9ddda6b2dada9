/*
 * Decodes a counted list of three-byte entries and formats them as text. Each entry passes through
 * two layers: a strict reader that accepts a category byte and picks the identifier's enumeration
 * from it, and a tolerant one that falls back to keeping the raw category byte. The fallback needs
 * the reader back at the entry's start, so the strict layer rewinds on failure. An unlisted
 * category therefore does not shift the entries after it.
 */
#include "tape/blocks/hardware_type.h"

#include <cstddef>
#include <utility>

#include <fmt/format.h>

#include "record/record_reader.h"

namespace zarvel {
namespace {

// The enumeration comes from the variant alternative at index Category, so the reader cannot
// differ from the stored type.
template <std::size_t Category>
ReadResult<HardwareType> read_identifier(TapeReader& reader) {
  using Id =
      typename decltype(std::variant_alternative_t<Category, HardwareType>::known)::value_type;
  auto id = read_byte_enum<Id>(reader, vocabulary_value<Id>);
  if (!id) return tl::unexpected(std::move(id.error()));
  return HardwareType(std::in_place_index<Category>, *id);
}

// Reads the identifier of `category` as that category's enumeration.
template <std::size_t... Category>
ReadResult<HardwareType> read_identifier_of(std::uint8_t category, TapeReader& reader,
                                            std::index_sequence<Category...>) {
  using Reader = ReadResult<HardwareType> (*)(TapeReader&);
  // Element i handles category i. The lookup has no bounds check: the caller must pass a category
  // below the size of HardwareType.
  static constexpr Reader kReaders[] = {&read_identifier<Category>...};
  return kReaders[category](reader);
}

// A category byte that is no category reads like a single-byte magic that matches none.
ReadResult<HardwareType> read_category_and_identifier(TapeReader& reader) {
  constexpr std::size_t kCategories = std::variant_size_v<HardwareType>;
  const std::uint64_t start = reader.position();
  auto category = reader.read_u8();
  if (!category) return tl::unexpected(std::move(category.error()));
  // HardwareType has 17 alternatives, so 0x10 passes and 0x11 fails here, before the table of
  // readers is indexed.
  if (*category >= kCategories) return tl::unexpected(ReadError::wrong_magic(start, {*category}));
  return read_identifier_of(*category, reader, std::make_index_sequence<kCategories>());
}

// A HardwareType read as a ByteEnum: a category byte that does not begin a complete
// HardwareType is kept as Unknown, with the reader just after it.
ReadResult<ByteEnum<HardwareType>> read_hardware_type_enum(TapeReader& reader) {
  const std::uint64_t start = reader.position();
  if (auto type = read_HardwareType(reader)) {
    const auto category = static_cast<std::uint8_t>(type->index());
    return ByteEnum<HardwareType>::Known(std::move(*type), category);
  }
  // The failure only means "not a listed category with its identifier"; it is dropped.
  if (auto rewound = reader.seek(start); !rewound) {
    return tl::unexpected(std::move(rewound.error()));
  }
  // When the file ends right after a listed category byte, that byte is kept as Unknown here and
  // the missing identifier is reported by the entry reader.
  auto byte = reader.read_u8();
  if (!byte) return tl::unexpected(std::move(byte.error()));
  return ByteEnum<HardwareType>::Unknown(*byte);
}

}  // namespace

ReadResult<HardwareType> read_HardwareType(TapeReader& reader) {
  const std::uint64_t start = reader.position();
  ReadResult<HardwareType> type = read_category_and_identifier(reader);
  if (type) return type;
  if (auto rewound = reader.seek(start); !rewound) {
    // Both errors are kept, since the position is no longer the start that callers rely on.
    return tl::unexpected(
        ReadError::rewind_failed(std::move(type.error()), std::move(rewound.error())));
  }
  return type;
}

ReadResult<HardwareTypeBlockEntry> read_HardwareTypeBlockEntry(TapeReader& reader) {
  RecordReader record(reader, "HardwareTypeBlockEntry");
  HardwareTypeBlockEntry entry;
  if (!record.field("hardware_type", read_hardware_type_enum(reader), entry.hardware_type)) {
    return record.failure();
  }
  // A Known type has used two bytes, an Unknown one only the first, so the second is taken here:
  // 0x11 0x05 0x00 gives Unknown 17, identifier 5 and Runs.
  if (!entry.hardware_type.is_known() &&
      !record.field("unknown_hardware_id", reader.read_u8(), entry.unknown_hardware_id)) {
    return record.failure();
  }
  if (!record.field(
          "information",
          read_byte_enum<HardwareInformation>(reader, vocabulary_value<HardwareInformation>),
          entry.information)) {
    return record.failure();
  }
  return entry;
}

ReadResult<HardwareTypeBlock> read_HardwareTypeBlock(TapeReader& reader) {
  RecordReader record(reader, "HardwareTypeBlock");
  HardwareTypeBlock block;
  if (!record.field("entry_count", reader.read_u8(), block.entry_count) ||
      !record.field("entries", read_counted(reader, block.entry_count, read_HardwareTypeBlockEntry),
                    block.entries)) {
    return record.failure();
  }
  return block;
}

std::string hardware_entry_text(const HardwareTypeBlockEntry& entry) {
  const ByteEnum<HardwareType>& type = entry.hardware_type;
  // An Unknown type shows its category byte in decimal; its identifier byte is not shown.
  return fmt::format("{}: {}",
                     type.known ? hardware_type_text(*type.known) : std::to_string(type.byte),
                     vocabulary_text(entry.information));
}

std::string block_text(const HardwareTypeBlock& block) {
  return fmt::format("HardwareTypeBlock: {} entries", block.entry_count);
}

void block_details(const HardwareTypeBlock& block, LineSink& sink) {
  for (const HardwareTypeBlockEntry& entry : block.entries)
    sink.add_line(hardware_entry_text(entry));
}

}  // namespace zarvel
