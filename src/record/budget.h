// The bytes of a record not read yet, for records that state their own length.
#ifndef ZARVEL_RECORD_BUDGET_H_
#define ZARVEL_RECORD_BUDGET_H_

#include <cstdint>

#include <fmt/format.h>

#include "record/read_error.h"

namespace zarvel {

// Every part is checked against the bytes left before it is read, so a count the record
// cannot hold is neither read past the record nor allocated.
class Budget {
 public:
  explicit Budget(std::uint64_t left) : left_(left) {}

  ReadResult<void> take(std::uint64_t bytes) {
    if (bytes > left_) {
      return tl::unexpected(ReadError::damaged(
          fmt::format("it takes {} bytes, the block has {} left", bytes, left_)));
    }
    left_ -= bytes;
    return {};
  }
  std::uint64_t left() const { return left_; }

 private:
  std::uint64_t left_;
};

}  // namespace zarvel

#endif  // ZARVEL_RECORD_BUDGET_H_
