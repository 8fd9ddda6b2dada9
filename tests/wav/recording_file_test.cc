#include "wav/recording_file.h"

#include <sndfile.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "support/run_binary.h"
#include "support/tape_builder.h"

namespace zarvel {
namespace {

using testing::ScopedTempDir;
using testing::slurp;

std::vector<float> tone(std::size_t count) {
  std::vector<float> samples(count);
  for (std::size_t i = 0; i < count; ++i) samples[i] = (i / 20) % 2 ? 0.5f : -0.5f;
  return samples;
}

// The samples of a 16-bit file libsndfile reads, and whether it read to the end cleanly.
std::vector<short> samples_of(const std::filesystem::path& path) {
  SF_INFO info{};
  SNDFILE* file = sf_open(path.c_str(), SFM_READ, &info);
  if (!file) return {};
  std::vector<short> out;
  short piece[4096];
  for (sf_count_t got; (got = sf_read_short(file, piece, 4096)) > 0;) {
    out.insert(out.end(), piece, piece + got);
  }
  sf_close(file);
  return out;
}

// Kept audio, written a piece at a time, replaces its target whole and only when committed.
TEST(RecordingFile, KeepsTheSamplesAndReplacesTheTargetOnlyOnCommit) {
  const ScopedTempDir dir;
  const std::vector<float> samples = tone(50'000);
  for (const AudioFormat format : {AudioFormat::Wav, AudioFormat::Flac}) {
    const auto path = dir.path() / (format == AudioFormat::Wav ? "kept.wav" : "kept.flac");
    {
      std::FILE* old = std::fopen(path.c_str(), "wb");
      std::fputs("what was there", old);
      std::fclose(old);
    }
    {
      auto file = RecordingFile::open(path, format, 44100);
      ASSERT_TRUE(file) << file.error();
      (*file)->write(samples);
    }  // dropped without commit
    EXPECT_EQ(slurp(path), "what was there");

    auto file = RecordingFile::open(path, format, 44100);
    ASSERT_TRUE(file) << file.error();
    for (std::size_t at = 0; at < samples.size(); at += 4410) {
      (*file)->write(
          std::span(samples).subspan(at, std::min<std::size_t>(4410, samples.size() - at)));
    }
    ASSERT_TRUE((*file)->commit());
    const std::vector<short> back = samples_of(path);
    ASSERT_EQ(back.size(), samples.size());
    EXPECT_EQ(back[0], -16383);  // full scale is 32767
    EXPECT_EQ(back[20], 16383);
  }
}

// Into a FIFO a FLAC stream goes out as it is made, with its header as first written; the
// library going back to complete it must not put anything after the last frame. A WAV file's
// header needs the length, which a FIFO cannot be given afterwards: refused before recording.
TEST(RecordingFile, AFifoTakesAWholeFlacStreamAndRefusesAWav) {
  const ScopedTempDir dir;
  const std::vector<float> samples = tone(30'000);
  const auto regular = dir.path() / "regular.flac";
  {
    auto file = RecordingFile::open(regular, AudioFormat::Flac, 44100);
    ASSERT_TRUE(file) << file.error();
    (*file)->write(samples);
    ASSERT_TRUE((*file)->commit());
  }
  const auto fifo = dir.path() / "fifo.flac";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  std::string received;
  std::thread reader([&] { received = slurp(fifo); });
  {
    auto file = RecordingFile::open(fifo, AudioFormat::Flac, 44100);
    ASSERT_TRUE(file) << file.error();
    (*file)->write(samples);
    ASSERT_TRUE((*file)->commit());
  }
  reader.join();
  // Only the header's length and checksum, filled in on the regular file, differ.
  EXPECT_EQ(received.size(), slurp(regular).size());
  const auto copy = dir.path() / "received.flac";
  {
    std::FILE* out = std::fopen(copy.c_str(), "wb");
    std::fwrite(received.data(), 1, received.size(), out);
    std::fclose(out);
  }
  EXPECT_EQ(samples_of(copy), samples_of(regular));
  struct stat info {};
  ASSERT_EQ(stat(fifo.c_str(), &info), 0);
  EXPECT_TRUE(S_ISFIFO(info.st_mode));

  const auto wav_fifo = dir.path() / "fifo.wav";
  ASSERT_EQ(mkfifo(wav_fifo.c_str(), 0600), 0);
  std::thread wav_reader([&] { (void)slurp(wav_fifo); });
  const auto refused = RecordingFile::open(wav_fifo, AudioFormat::Wav, 44100);
  wav_reader.join();
  ASSERT_FALSE(refused);
  EXPECT_NE(refused.error().find("keep it as .flac"), std::string::npos) << refused.error();
}

}  // namespace
}  // namespace zarvel
