// What a command returns to the entry: success, or an I/O error that the entry prints as
// "Error: <description>" with exit status 1.
#ifndef ZARVEL_COMMANDS_COMMAND_RESULT_H_
#define ZARVEL_COMMANDS_COMMAND_RESULT_H_

#include <string>

#include <tl/expected.hpp>

namespace zarvel {

struct IoError {
  std::string description;  // empty when there is nothing worth saying (a closed pipe)
};

using CommandResult = tl::expected<void, IoError>;

}  // namespace zarvel

#endif  // ZARVEL_COMMANDS_COMMAND_RESULT_H_
