/*
 * The writer is driven through raw file descriptors, and either the bytes on disk or the error
 * text is checked. A normal run opens, writes samples already in little-endian order, then calls
 * finish before the file is read back. The size limit is tested against /dev/null, so gigabytes
 * can be written without using disk space.
 */
#include "ui/commands/wav_writer.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <vector>

#include <gtest/gtest.h>

namespace zarvel {
namespace {

using Bytes = std::vector<std::uint8_t>;

// The int holds EOF apart from a byte of 0xFF, which does occur in these files.
Bytes contents(std::FILE* file) {
  std::rewind(file);
  Bytes bytes;
  for (int c; (c = std::fgetc(file)) != EOF;) bytes.push_back(static_cast<std::uint8_t>(c));
  return bytes;
}

// The header of a finished file, field by field, then the samples little-endian.
TEST(WavWriter, WritesTheHeaderAndCompletesItsSizes) {
  struct Case {
    std::uint32_t rate;
    std::vector<std::int16_t> samples;
    Bytes expected;
  };
  // Three samples take 6 bytes, so the data size is 6 and the RIFF size 36 + 6 = 42. The rate
  // 22050 is 0x5622, stored as 22 56, and 44100 bytes per second is 0xAC44.
  const Case cases[] = {
      {22050, {1, -2, 32767}, {'R', 'I', 'F',  'F',  42, 0, 0, 0,    'W',  'A',  'V', 'E',  'f',
                               'm', 't', ' ',  16,   0,  0, 0, 1,    0,    1,    0,   0x22, 0x56,
                               0,   0,   0x44, 0xAC, 0,  0, 2, 0,    16,   0,    'd', 'a',  't',
                               'a', 6,   0,    0,    0,  1, 0, 0xFE, 0xFF, 0xFF, 0x7F}},
      // Bytes per second no longer fit their field: they stay at the largest value.
      {4294967295, {}, {'R', 'I', 'F',  'F',  36,   0,    0,    0,    'W',  'A',  'V',
                        'E', 'f', 'm',  't',  ' ',  16,   0,    0,    0,    1,    0,
                        1,   0,   0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 2,
                        0,   16,  0,    'd',  'a',  't',  'a',  0,    0,    0,    0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.rate);
    std::FILE* file = std::tmpfile();
    auto wav = WavWriter::open(fileno(file), c.rate);
    ASSERT_TRUE(wav.has_value()) << wav.error();
    std::vector<std::int16_t> samples;
    for (const std::int16_t sample : c.samples) samples.push_back(to_little_endian(sample));
    ASSERT_TRUE(wav->write(samples).has_value());
    ASSERT_TRUE(wav->finish().has_value());
    EXPECT_EQ(contents(file), c.expected);
    std::fclose(file);
  }
}

TEST(WavWriter, RefusesWhatCannotBeWritten) {
  const int null = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
  EXPECT_EQ(WavWriter::open(null, 0).error(), "a sample rate of 0 cannot be written");
  ::close(null);
  // A descriptor open for reading refuses writes, and the system's text for that must come out of
  // open itself.
  const int read_only = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
  EXPECT_EQ(WavWriter::open(read_only, 44100).error(), "Bad file descriptor");
  ::close(read_only);
}

// The RIFF size field caps a file at 4 GiB; /dev/null takes the bytes.
TEST(WavWriter, StopsAtTheLargestFileAndWritesNothingOfTheCallPastIt) {
  const int null = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
  auto wav = WavWriter::open(null, 44100);
  ASSERT_TRUE(wav.has_value());
  // After 127 chunks of 16777216 samples there is room for 16777197 more, so the next whole chunk
  // is 19 samples too long.
  const std::vector<std::int16_t> chunk(1 << 24);
  while (wav->samples() + chunk.size() <= WavWriter::kMaxSamples) {
    ASSERT_TRUE(wav->write(chunk).has_value());
  }
  const std::uint64_t before = wav->samples();
  EXPECT_EQ(wav->write(chunk).error(),
            "the signal is longer than a WAV file can hold (2147483629 samples)");
  EXPECT_EQ(wav->samples(), before);
  // The loop ended because a chunk no longer fits, so `room` is smaller than the chunk and
  // first(room) is valid. Filling it exactly shows that the refused call used up no space.
  const std::size_t room = WavWriter::kMaxSamples - before;
  EXPECT_TRUE(wav->write(std::span(chunk).first(room)).has_value());
  EXPECT_EQ(wav->samples(), WavWriter::kMaxSamples);
  ::close(null);
}

}  // namespace
}  // namespace zarvel
