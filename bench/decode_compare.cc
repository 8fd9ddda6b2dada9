// Compares the data blocks of a tape with those decoded from its recording: how many of the
// original's data blocks (standard, turbo and pure data blocks, and PZX data) come back byte
// for byte, in order. Given decode's --json report too, it also counts the decoded blocks the
// report calls "checksum ok" whose bytes are those of no block of the original (the verdicts
// a user would trust wrongly), and those it calls "likely" that are wrong (how far that
// verdict is to be trusted).
//   zarvel_decode_compare ORIGINAL DECODED [REPORT.json]
//     prints "recovered/total", then " wrong-ok wrong-likely" with a report; exit 0 when all
//     came back
#include <algorithm>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "tape/blocks/pure_data_block.h"
#include "tape/blocks/record_block.h"
#include "tape/blocks/standard_speed_data_block.h"
#include "tape/blocks/turbo_speed_data_block.h"
#include "tape/tape_file.h"

namespace zarvel {
namespace {

using Bytes = std::vector<std::uint8_t>;

std::vector<Bytes> data_blocks(const char* name) {
  std::vector<Bytes> out;
  FilePtr file(std::fopen(name, "rb"));
  if (!file) return out;
  std::FILE* quiet = std::fopen("/dev/null", "w");
  Result<TzxData> tape = read_tape_file(std::move(file), name, quiet);
  std::fclose(quiet);
  if (!tape) return out;
  for (const BlockPtr& block : tape->blocks) {
    std::span<const std::uint8_t> bytes;
    if (const auto* standard = record_of<StandardSpeedDataBlock>(*block)) {
      bytes = standard->data.bytes();
    } else if (const auto* turbo = record_of<TurboSpeedDataBlock>(*block)) {
      bytes = turbo->payload.bytes();
    } else if (const auto* pure = record_of<PureDataBlock>(*block)) {
      bytes = pure->payload.bytes();
    } else {
      continue;
    }
    if (!bytes.empty()) out.emplace_back(bytes.begin(), bytes.end());
  }
  return out;
}

// The report's verdict of each decoded data block ("ok", "likely", "failed"), in the tape's
// order (raw stretches are not data blocks of the tape); empty when the report does not read.
std::vector<std::string> verdicts(const char* name) {
  std::vector<std::string> out;
  std::ifstream in(name);
  const nlohmann::json doc = nlohmann::json::parse(in, nullptr, false);
  if (doc.is_discarded() || !doc.contains("blocks")) return out;
  for (const auto& block : doc["blocks"]) {
    if (block.value("kind", "") == "raw") continue;
    out.push_back(block.value("checksum", ""));
  }
  return out;
}

}  // namespace
}  // namespace zarvel

int main(int argc, char** argv) {
  if (argc != 3 && argc != 4) {
    std::fprintf(stderr, "usage: zarvel_decode_compare ORIGINAL DECODED [REPORT.json]\n");
    return 2;
  }
  const auto original = zarvel::data_blocks(argv[1]);
  const auto decoded = zarvel::data_blocks(argv[2]);
  std::size_t found = 0, at = 0;
  for (const auto& block : original) {
    for (std::size_t i = at; i < decoded.size(); ++i) {
      if (decoded[i] == block) {
        ++found;
        at = i + 1;
        break;
      }
    }
  }
  std::printf("%zu/%zu", found, original.size());
  if (argc == 4) {
    const std::vector<std::string> verdict = zarvel::verdicts(argv[3]);
    std::size_t wrong_ok = 0, wrong_likely = 0;
    for (std::size_t i = 0; i < decoded.size() && i < verdict.size(); ++i) {
      if (std::find(original.begin(), original.end(), decoded[i]) != original.end()) continue;
      if (verdict[i] == "ok") ++wrong_ok;
      if (verdict[i] == "likely") ++wrong_likely;
    }
    std::printf(" %zu %zu", wrong_ok, wrong_likely);
  }
  std::printf("\n");
  return found == original.size() ? 0 : 1;
}
