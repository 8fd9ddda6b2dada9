#include "commands/record.h"

#include <regex>

#include <gtest/gtest.h>

namespace zarvel {
namespace {

TEST(DefaultRecordName, IsOfTheTimeWithThePlatformsExtension) {
  const std::time_t now = std::time(nullptr);
  EXPECT_TRUE(std::regex_match(default_record_name(now, std::nullopt).string(),
                               std::regex(R"(recording-\d{8}-\d{6}\.tzx)")))
      << default_record_name(now, std::nullopt);
  EXPECT_EQ(default_record_name(now, Platform::AmstradCPC).extension(), ".cdt");
  // A second later is another name: a recording does not replace the one before it.
  EXPECT_NE(default_record_name(now, std::nullopt), default_record_name(now + 1, std::nullopt));
}

TEST(RecordTarget, TheTapesNameAndTheKeptAudiosAreChecked) {
  const std::time_t now = std::time(nullptr);
  const auto target = [&](std::optional<std::string> output, std::optional<std::string> keep,
                          std::optional<Platform> platform = std::nullopt) {
    RecordOptions options;
    options.output = std::move(output);
    options.keep_audio = std::move(keep);
    options.platform = platform;
    return record_target(options, now);
  };
  const Result<DecodeTarget> cdt = target("game.cdt", "game.flac");
  ASSERT_TRUE(cdt);
  EXPECT_EQ(cdt->platform, Platform::AmstradCPC);
  EXPECT_EQ(cdt->format, TapeFormat::Tzx);
  const Result<DecodeTarget> fallback = target(std::nullopt, std::nullopt, Platform::AmstradCPC);
  ASSERT_TRUE(fallback);
  EXPECT_EQ(fallback->path.extension(), ".cdt");
  EXPECT_EQ(fallback->platform, Platform::AmstradCPC);
  EXPECT_EQ(target("game.pzx", "game.wav")->format, TapeFormat::Pzx);

  const struct {
    const char* output;
    const char* keep;
    const char* message;
  } refused[] = {
      {"game.wav", nullptr, "record: cannot tell the tape's format from the name game.wav"},
      {"game.tzx", "game.mp3", "record: --keep-audio: Cannot write .mp3 files"},
      {"game.tzx", "./game.tzx", "record: the tape and the kept audio cannot both be game.tzx"},
  };
  for (const auto& c : refused) {
    const Result<DecodeTarget> got =
        target(c.output, c.keep ? std::optional<std::string>(c.keep) : std::nullopt);
    ASSERT_FALSE(got) << c.output << " " << (c.keep ? c.keep : "");
    EXPECT_EQ(got.error().status, kExitUsage);
    EXPECT_EQ(got.error().message.rfind(c.message, 0), 0u) << got.error().message;
  }
}

}  // namespace
}  // namespace zarvel
