/*
 * Checks how a read error is classified and worded. Each error starts from a ReadError factory
 * call, and every in_field call then wraps it in one more frame. text() renders the result as a
 * framed report or a single line, depending on the style. The expected strings are compared byte
 * for byte, so a change in spacing, rules or escape codes breaks these tests.
 */
#include "record/read_error.h"

#include <gtest/gtest.h>

namespace zarvel {
namespace {

TEST(ReadError, SingleLineTexts) {
  // The offset prints in hexadecimal but the bytes in decimal: 0x1f stays "0x1f" below, while byte
  // 80 reads "80".
  EXPECT_EQ(ReadError::wrong_magic(0, {80, 75, 3, 4, 20, 0, 0, 0}).text(),
            "bad magic at 0x0: [80, 75, 3, 4, 20, 0, 0, 0]");
  EXPECT_EQ(ReadError::wrong_magic(0x1f, {1}).text(), "bad magic at 0x1f: [1]");
  EXPECT_EQ(ReadError::end_of_buffer().text(), "failed to fill whole buffer");
  EXPECT_EQ(ReadError::end_of_bytes().text(), "not enough bytes in reader");
  EXPECT_TRUE(ReadError::end_of_bytes().is_end_of_file());
  EXPECT_FALSE(ReadError::io("Is a directory").is_end_of_file());
}

TEST(ReadError, FramedReportListsFramesInnermostFirst) {
  // Call order is report order: the first in_field names the field nearest the failure.
  ReadError error = ReadError::end_of_bytes()
                        .in_field("data", "DataPayload", "src/record/data.cc", 10)
                        .in_field("payload", "PureDataBlock", "src/tape/blocks/x.cc", 20);
  EXPECT_EQ(error.kind(), ReadError::Kind::WithContext);
  // The bare end_of_bytes error answers true, so code that handles end of file specially must ask
  // before a frame is added.
  EXPECT_FALSE(error.is_end_of_file());
  // The first frame shares entry 0 with the error itself, so two frames number 0 and 1. With no
  // argument, text() includes the bold codes.
  EXPECT_EQ(error.text(),
            "\n"
            " ╺━━━━━━━━━━━━━━━━━━━━┅ Backtrace ┅━━━━━━━━━━━━━━━━━━━━╸\n"
            "\n"
            " 0: \x1b[1m\x1b[1mError: not enough bytes in reader\x1b[22m\n"
            "           \x1b[1mWhile parsing field 'data' in DataPayload\x1b[22m\x1b[22m\n"
            "     at src/record/data.cc:10\n"
            " 1: \x1b[1mWhile parsing field 'payload' in PureDataBlock\x1b[22m\n"
            "     at src/tape/blocks/x.cc:20\n"
            "\n"
            " ╺━━━━━━━━━━━━━━━━━━━━━━━━━━━━━━━━━━━━━━━━━━━━━━━━━━━━━╸\n");
}

// Without bold (a terminal under NO_COLOR) the frames are the same, and on one line (a log or a
// pipe) they follow the error innermost first, without our source locations.
TEST(ReadError, ReportStyles) {
  const ReadError error = ReadError::end_of_bytes()
                              .in_field("data", "DataPayload", "src/record/data.cc", 10)
                              .in_field("payload", "PureDataBlock", "src/tape/blocks/x.cc", 20);
  EXPECT_EQ(error.text(ReportStyle::Framed),
            "\n"
            " ╺━━━━━━━━━━━━━━━━━━━━┅ Backtrace ┅━━━━━━━━━━━━━━━━━━━━╸\n"
            "\n"
            " 0: Error: not enough bytes in reader\n"
            "           While parsing field 'data' in DataPayload\n"
            "     at src/record/data.cc:10\n"
            " 1: While parsing field 'payload' in PureDataBlock\n"
            "     at src/tape/blocks/x.cc:20\n"
            "\n"
            " ╺━━━━━━━━━━━━━━━━━━━━━━━━━━━━━━━━━━━━━━━━━━━━━━━━━━━━━╸\n");
  // Both frames share one pair of parentheses, separated by a comma, and "While" turns lower case.
  EXPECT_EQ(error.text(ReportStyle::OneLine),
            "not enough bytes in reader (while parsing field 'data' in DataPayload, while parsing "
            "field 'payload' in PureDataBlock)");
  // An error without frames reads the same in every style.
  for (const ReportStyle style : {ReportStyle::Bold, ReportStyle::Framed, ReportStyle::OneLine}) {
    EXPECT_EQ(ReadError::end_of_buffer().text(style), "failed to fill whole buffer");
  }
}

}  // namespace
}  // namespace zarvel
