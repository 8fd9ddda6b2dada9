#include "cpc/crc_reader.h"

#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "support/cpc_record_builder.h"

namespace zarvel {
namespace {

using testing::make_cpc_record;

TEST(CpcCrc, MatchesThePublishedCheckValue) {
  constexpr std::string_view kCheck = "123456789";
  const std::vector<std::uint8_t> bytes(kCheck.begin(), kCheck.end());
  EXPECT_EQ(cpc_crc(bytes), 0xD64E);
  EXPECT_EQ(cpc_crc({}), 0x0000);  // the initial value inverted
}

// Three segments of distinct bytes, framed as a record; the reader starts after the sync.
std::vector<std::uint8_t> three_segments() {
  std::vector<std::uint8_t> data(3 * CrcReader::kSegmentSize);
  for (std::size_t i = 0; i < data.size(); ++i)
    data[i] = static_cast<std::uint8_t>(i * 7 + i / 256);
  return data;
}

// A reader over `record` from just after its sync byte, at most `size` bytes.
CrcReader after_sync(const std::vector<std::uint8_t>& record,
                     std::size_t size = std::dynamic_extent) {
  return CrcReader(std::span(record).subspan(1, size));
}

TEST(CrcReader, ServesRequestsThatSpanSegments) {
  const std::vector<std::uint8_t> data = three_segments();
  const std::vector<std::uint8_t> record = make_cpc_record(0x16, data);
  CrcReader reader = after_sync(record);

  std::vector<std::uint8_t> served;
  for (std::size_t size : {100, 300, 0, 1, 367}) {
    std::vector<std::uint8_t> chunk(size);
    auto placed = reader.read(chunk);
    ASSERT_TRUE(placed);
    EXPECT_EQ(*placed, size);
    served.insert(served.end(), chunk.begin(), chunk.end());
  }
  EXPECT_EQ(served, data);
  EXPECT_EQ(reader.segments_served(), 3u);

  std::uint8_t more[1];
  EXPECT_EQ(reader.read(more), tl::unexpected(CrcReadError::EndOfData));
}

TEST(CrcReader, ChecksEachSegmentBeforeServingIt) {
  std::vector<std::uint8_t> record = make_cpc_record(0x16, three_segments());
  record[1 + 258 + 5] ^= 0x01;  // a data byte of the second segment
  CrcReader reader = after_sync(record);

  std::vector<std::uint8_t> first(CrcReader::kSegmentSize);
  ASSERT_TRUE(reader.read(first));
  std::uint8_t next[1];
  EXPECT_EQ(reader.read(next), tl::unexpected(CrcReadError::CrcMismatch));
  EXPECT_EQ(reader.segments_served(), 1u);
}

TEST(CrcReader, ReadsTheStoredCrcHighByteFirst) {
  std::vector<std::uint8_t> record = make_cpc_record(0x16, three_segments());
  std::swap(record[1 + 256], record[1 + 257]);
  ASSERT_NE(record[1 + 256], record[1 + 257]);
  CrcReader reader = after_sync(record);
  std::uint8_t byte[1];
  EXPECT_EQ(reader.read(byte), tl::unexpected(CrcReadError::CrcMismatch));
}

TEST(CrcReader, FailsOnASegmentCutShort) {
  const std::vector<std::uint8_t> record = make_cpc_record(0x16, three_segments());
  struct Case {
    std::size_t source_size;  // bytes after the sync byte
    std::size_t request;
  };
  const Case cases[] = {
      {0, 1},            // no segment at all
      {255, 1},          // data bytes cut short
      {257, 1},          // one CRC byte missing
      {258 + 100, 300},  // the second segment is cut short
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.source_size);
    CrcReader reader = after_sync(record, c.source_size);
    std::vector<std::uint8_t> out(c.request);
    EXPECT_EQ(reader.read(out), tl::unexpected(CrcReadError::EndOfData));
  }
}

}  // namespace
}  // namespace zarvel
