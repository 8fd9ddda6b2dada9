#include "commands/inspect.h"

#include <string.h>

#include <cerrno>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "signal/tape_flow.h"
#include "signal/tape_signal.h"
#include "tape/blocks/block_table.h"
#include "tape/blocks/pzx_blocks.h"
#include "tape/blocks/record_block.h"
#include "tape/blocks/undefined_block_type_block.h"
#include "text/display_text.h"
#include "waveform/timing.h"

namespace zarvel {
namespace {

// Collects the listing and writes it in large pieces, remembering the first failure.
class Listing final : public LineSink {
 public:
  explicit Listing(std::FILE* out) : out_(out) {}

  void line(std::string_view text) {
    append(text);
    append("\n");
  }
  void append(std::string_view text) {
    buffer_ += text;
    if (buffer_.size() >= 65536) flush();
  }
  // Detail lines of a block, indented under it.
  void add_line(std::string_view text) override { line(fmt::format("{:15}{}", "", text)); }

  bool flush() {
    if (failed_) return false;
    if (!buffer_.empty() &&
        std::fwrite(buffer_.data(), 1, buffer_.size(), out_) != buffer_.size()) {
      fail();
    }
    buffer_.clear();
    if (!failed_ && std::fflush(out_) != 0) fail();
    return !failed_;
  }
  int error() const { return error_; }

 private:
  void fail() {
    failed_ = true;
    error_ = errno;
  }

  std::FILE* out_;
  std::string buffer_;
  bool failed_ = false;
  int error_ = 0;
};

Result<> finish(Listing& listing) {
  if (listing.flush()) return {};
  // A reader that went away (inspect | head) is not worth a message.
  if (listing.error() == EPIPE) return tl::unexpected(Failure{});
  return tl::unexpected(Failure{fmt::format("Error: {}", strerror(listing.error()))});
}

// Gathers a block's detail lines.
class Details final : public LineSink {
 public:
  void add_line(std::string_view text) override { lines.emplace_back(text); }
  std::vector<std::string> lines;
};

// Tape texts are already decoded with U+FFFD for bad bytes, but the file name comes from
// the command line as it was typed: invalid UTF-8 is replaced rather than thrown over.
std::string dump(const nlohmann::ordered_json& value) {
  return value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

nlohmann::ordered_json waveform_json(Waveform& waveform, std::span<float> scratch) {
  nlohmann::ordered_json json;
  json["text"] = waveform.text();
  std::uint64_t samples = 0;
  while (const std::size_t n = waveform.fill(scratch)) samples += n;
  json["samples"] = samples;
  // The time the samples last, as every waveform's samples are whole.
  json["duration_ns"] = samples_duration(*waveform.config(), samples).count();
  return json;
}

// What names a block in the JSON listing: its identifier byte as the file gives it, the name
// of that identifier ("StandardSpeedDataBlock", ...), and for the blocks of a PZX file that
// no TZX identifier stands for, no identifier but their PZX tag.
struct BlockIdentity {
  std::optional<std::uint8_t> id;
  std::string_view name;
  std::optional<std::string> tag;
};

BlockIdentity identify(const Block& block) {
  const BlockTableEntry& entry = block_entry(block);
  if (entry.pzx) {
    // A block of an unknown tag keeps the tag it was found under.
    const auto* unknown = record_of<PzxUnknownBlock>(block);
    return {std::nullopt, entry.name, unknown ? tape_text(unknown->tag) : std::string(entry.tag)};
  }
  // Every identifier the table does not know is read as one undefined block, under 0xFF;
  // the file's own identifier byte is in its record.
  const auto* undefined = record_of<UndefinedBlockTypeBlock>(block);
  return {undefined ? undefined->block_type : entry.id, entry.name, std::nullopt};
}

// The waveforms listed under a block: as heard when following the flow, else from the high
// level as the block gives them alone. Either way the last block heard is followed by the
// tape's closing edge, which depends on every block before it.
std::vector<WaveformPtr> listed_waveforms(TapeSignal& signal, const Block& block,
                                          const ConfigRef& config, bool follow_flow, bool last) {
  if (follow_flow) return signal.next(block, last);
  std::vector<WaveformPtr> waveforms = block.waveforms(config, true);
  (void)signal.next(block);
  if (last) {
    if (WaveformPtr edge = signal.close()) waveforms.push_back(std::move(edge));
  }
  return waveforms;
}

// The listing as one JSON document, the blocks in `order` (their waveforms as heard when
// following the flow). Each block is written as soon as it is made, so a tape of a million
// blocks never sits in memory as one tree.
void list_json(Listing& listing, const std::string& file_name, const ConfigRef& config,
               bool waveforms, const TzxData& tape, const TapeFlow& order, bool follow_flow) {
  nlohmann::ordered_json head;
  head["file"] = file_name;
  head["platform"] = platform_name(config->platform);
  head["format"] = format_name(tape.header.format);
  const std::optional<std::string> version = version_text(tape.header);
  head["version"] = version ? nlohmann::ordered_json(*version) : nlohmann::ordered_json();
  head["header"] = header_text(tape.header);
  std::string text = dump(head);
  text.pop_back();  // the closing brace: the blocks follow
  listing.append(text + ",\"blocks\":[");
  std::vector<float> scratch(waveforms ? 32768 : 0);
  TapeSignal signal(config);
  bool first = true;
  for (FlowCursor at = order.begin(); at != order.end();) {
    const std::size_t i = *at;
    const bool last = ++at == order.end();
    const Block& block = *tape.blocks[i];
    nlohmann::ordered_json json;
    json["number"] = i + 1;
    const BlockIdentity identity = identify(block);
    json["id"] = identity.id ? nlohmann::ordered_json(*identity.id) : nlohmann::ordered_json();
    if (identity.tag) json["tag"] = *identity.tag;
    json["name"] = identity.name;
    json["text"] = block.text();
    Details details;
    block.add_details(details);
    json["details"] = details.lines;
    if (waveforms) {
      json["waveforms"] = nlohmann::ordered_json::array();
      for (const WaveformPtr& waveform :
           listed_waveforms(signal, block, config, follow_flow, last)) {
        json["waveforms"].push_back(waveform_json(*waveform, scratch));
      }
    }
    listing.append((first ? "" : ",") + dump(json));
    first = false;
  }
  listing.line("]}");
}

}  // namespace

Result<> inspect(const std::string& file_name, const ConfigRef& config, bool waveforms,
                 const TzxData& tape, std::FILE* out, ListingFormat format, bool follow_flow) {
  const auto order = tape_flow(tape.blocks, follow_flow);
  if (!order) return tl::unexpected(Failure{fmt::format("Error: {}", order.error())});
  Listing listing(out);
  if (format == ListingFormat::Json) {
    list_json(listing, file_name, config, waveforms, tape, *order, follow_flow);
    return finish(listing);
  }
  listing.line(fmt::format("{} file: {}", format_name(tape.header.format), file_name));
  listing.line(fmt::format("Platform:  {}", platform_name(config->platform)));
  listing.line(fmt::format("Header:   {}", header_text(tape.header)));
  const std::size_t count = tape.blocks.size();
  TapeSignal signal(config);
  for (FlowCursor at = order->begin(); at != order->end();) {
    const std::size_t i = *at;
    const bool last = ++at == order->end();
    const Block& block = *tape.blocks[i];
    listing.line(fmt::format("Block {:3}/{:3}: {}", i + 1, count, block.text()));
    block.add_details(listing);
    if (waveforms) {
      for (const WaveformPtr& waveform :
           listed_waveforms(signal, block, config, follow_flow, last)) {
        listing.line(fmt::format("  Waveform: {}", waveform->text()));
      }
    }
  }
  return finish(listing);
}

}  // namespace zarvel
