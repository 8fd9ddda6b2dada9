/*
 * Turns one tape block into JSON values for a listing. add_block_values tries the record types one
 * after another and copies the numbers of the one that matches; a block that matches none leaves
 * the object as it was. add_spectrum_values is independent of it and writes its two keys for
 * whatever block it gets, with null where there is nothing to tell. The JSON type keeps insertion
 * order, so the order of the assignments is the order in which a script sees the keys.
 */
#include "commands/block_values.h"

#include "tape/blocks/call_sequence.h"
#include "tape/blocks/csw_recording.h"
#include "tape/blocks/direct_recording.h"
#include "tape/blocks/generalized_data_block.h"
#include "tape/blocks/jump_to_block.h"
#include "tape/blocks/loop_start.h"
#include "tape/blocks/message_block.h"
#include "tape/blocks/pause_or_stop_tape_command.h"
#include "tape/blocks/pulse_sequence.h"
#include "tape/blocks/pure_data_block.h"
#include "tape/blocks/pure_tone.h"
#include "tape/blocks/pzx_blocks.h"
#include "tape/blocks/record_block.h"
#include "tape/blocks/select_block.h"
#include "tape/blocks/set_signal_level.h"
#include "tape/blocks/standard_speed_data_block.h"
#include "tape/blocks/turbo_speed_data_block.h"
#include "tape/blocks/undefined_block_type_block.h"
#include "text/display_text.h"

namespace zarvel {
namespace {

// Shared by the turbo speed, pure data and direct recording branches, so that the three give the
// same two keys after their own fields.
void add_payload(const DataPayload& payload, nlohmann::ordered_json& json) {
  json["length"] = payload.length();
  json["used_bits"] = payload.used_bits();
}

// Without a default label a compiler that checks switches can point out an enumerator added later.
// Bytes, and a value that matches no case, reach the last return.
std::string_view type_name(SpectrumFileType type) {
  switch (type) {
    case SpectrumFileType::Program:
      return "Program";
    case SpectrumFileType::NumberArray:
      return "Number array";
    case SpectrumFileType::CharacterArray:
      return "Character array";
    case SpectrumFileType::Bytes:
      break;
  }
  return "Bytes";
}

}  // namespace

void add_block_values(const Block& block, nlohmann::ordered_json& json) {
  // record_of gives null for a block of another type, which moves control on to the next branch;
  // at most one branch runs.
  if (const auto* r = record_of<StandardSpeedDataBlock>(block)) {
    json["pause"] = r->pause;
    json["length"] = r->data.length();
  } else if (const auto* r = record_of<TurboSpeedDataBlock>(block)) {
    json["pause"] = r->pause;
    json["length_pulse_pilot"] = r->length_pulse_pilot;
    json["length_tone_pilot"] = r->length_tone_pilot;
    json["length_pulse_sync_first"] = r->length_pulse_sync_first;
    json["length_pulse_sync_second"] = r->length_pulse_sync_second;
    json["length_pulse_zero"] = r->length_pulse_zero;
    json["length_pulse_one"] = r->length_pulse_one;
    add_payload(r->payload, json);
  } else if (const auto* r = record_of<PureTone>(block)) {
    json["length_pulse"] = r->length_pulse;
    json["length_tone"] = r->length_tone;
  } else if (const auto* r = record_of<PulseSequence>(block)) {
    json["pulse_lengths"] = r->pulse_lengths;
  } else if (const auto* r = record_of<PureDataBlock>(block)) {
    json["pause"] = r->pause;
    json["length_pulse_zero"] = r->length_pulse_zero;
    json["length_pulse_one"] = r->length_pulse_one;
    add_payload(r->payload, json);
  } else if (const auto* r = record_of<DirectRecording>(block)) {
    json["pause"] = r->pause;
    json["length_sample"] = r->length_sample;
    add_payload(r->payload, json);
  } else if (const auto* r = record_of<CSWRecording>(block)) {
    json["pause"] = r->pause;
    json["sample_rate"] = r->sample_rate;
    json["stored_pulses"] = r->stored_pulses;
    json["length"] = r->pulses.length();
  } else if (const auto* r = record_of<GeneralizedDataBlock>(block)) {
    json["pause"] = r->pause;
    json["block_length"] = r->block_length;
  } else if (const auto* r = record_of<PauseOrStopTapeCommand>(block)) {
    json["pause"] = r->pause;
  } else if (const auto* r = record_of<JumpToBlock>(block)) {
    json["offset"] = r->offset;
  } else if (const auto* r = record_of<LoopStart>(block)) {
    json["repititions"] = r->repititions;
  } else if (const auto* r = record_of<CallSequence>(block)) {
    // Made an array at once: a value built without a type is null, so an empty sequence would be
    // listed as null instead of [].
    nlohmann::ordered_json offsets = nlohmann::ordered_json::array();
    for (const std::uint16_t offset : r->block_offsets) {
      // The record holds the offsets unsigned, but they are listed as signed 16-bit steps: 65535
      // becomes -1, while 3 stays 3.
      offsets.push_back(static_cast<std::int16_t>(offset));
    }
    json["block_offsets"] = offsets;
  } else if (const auto* r = record_of<SelectBlock>(block)) {
    nlohmann::ordered_json offsets = nlohmann::ordered_json::array();
    // These offsets go in without a cast, so their sign is that of the entry's own field.
    for (const SelectBlockEntry& entry : r->entries) offsets.push_back(entry.offset);
    json["offsets"] = offsets;
  } else if (const auto* r = record_of<MessageBlock>(block)) {
    json["display_for_secs"] = r->display_for_secs;
  } else if (const auto* r = record_of<SetSignalLevel>(block)) {
    json["signal_level"] = r->signal_level;
  } else if (const auto* r = record_of<UndefinedBlockTypeBlock>(block)) {
    json["length"] = r->payload.size();
  } else if (const auto* r = record_of<UnsupportedBlockTypeBlock>(block)) {
    json["length"] = r->payload.size();
  } else if (const auto* r = record_of<PzxUnknownBlock>(block)) {
    json["size"] = r->size;
  }
}

void add_spectrum_values(const Block& block, nlohmann::ordered_json& json) {
  const auto* data = record_of<StandardSpeedDataBlock>(block);
  const std::optional<SpectrumChecksum> checksum =
      data ? block_checksum(*data) : std::optional<SpectrumChecksum>();
  // Three outcomes: "ok", "bad", or null for a block of another type or one without a checksum.
  // Both arms are spelled as JSON values because the conditional needs one common type.
  json["checksum"] =
      checksum ? nlohmann::ordered_json(checksum->ok ? "ok" : "bad") : nlohmann::ordered_json();
  // Tried whatever the checksum said, so a bad checksum alone does not keep the header out of the
  // listing.
  const std::optional<SpectrumHeader> header =
      data ? read_spectrum_header(data->data.bytes()) : std::nullopt;
  if (!header) {
    // The key is written even without a header, so scripts can rely on finding it.
    json["spectrum_header"] = nullptr;
    return;
  }
  nlohmann::ordered_json decoded;
  decoded["type"] = type_name(header->type);
  // The JSON library throws by default when it prints a string that is not valid UTF-8, so the
  // name goes through tape_text first.
  decoded["name"] = tape_text(header->name);
  decoded["length"] = header->length;
  decoded["param1"] = header->param1;
  decoded["param2"] = header->param2;
  decoded["text"] = spectrum_header_text(*header);
  json["spectrum_header"] = decoded;
}

}  // namespace zarvel
