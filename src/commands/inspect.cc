#include "commands/inspect.h"

#include <string.h>

#include <cerrno>
#include <string_view>

#include <fmt/format.h>

#include "signal/tape_flow.h"
#include "signal/tape_signal.h"

namespace zarvel {
namespace {

// Collects the listing and writes it in large pieces, remembering the first failure.
class Listing final : public LineSink {
 public:
  explicit Listing(std::FILE* out) : out_(out) {}

  void line(std::string_view text) {
    buffer_ += text;
    buffer_ += '\n';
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

}  // namespace

Result<> inspect(const std::string& file_name, const ConfigRef& config, bool waveforms,
                 const TzxData& tape, std::FILE* out, bool follow_flow) {
  const auto order = play_order(tape.blocks, follow_flow);
  if (!order) return tl::unexpected(Failure{fmt::format("Error: {}", order.error())});
  Listing listing(out);
  listing.line(fmt::format("{}: {}", file_label(tape.header.format), file_name));
  listing.line(fmt::format("Platform:  {}", platform_name(config->platform)));
  listing.line(fmt::format("Header:   {}", header_text(tape.header)));
  const std::size_t count = tape.blocks.size();
  // In file order every block's waveforms are built from the high level; a followed flow is
  // listed as it is heard, each block where the blocks heard before it left the signal.
  TapeSignal signal(config);
  for (const std::size_t i : *order) {
    const Block& block = *tape.blocks[i];
    listing.line(fmt::format("Block {:3}/{:3}: {}", i + 1, count, block.text()));
    block.add_details(listing);
    if (waveforms) {
      for (const WaveformPtr& waveform :
           follow_flow ? signal.next(block) : block.waveforms(config, true)) {
        listing.line(fmt::format("  Waveform: {}", waveform->text()));
      }
    }
  }
  if (listing.flush()) return {};
  // A reader that went away (inspect | head) is not worth a message.
  if (listing.error() == EPIPE) return tl::unexpected(Failure{});
  return tl::unexpected(Failure{fmt::format("Error: {}", strerror(listing.error()))});
}

}  // namespace zarvel
