// The play command: plays a tape through the default audio output with a live view.
#ifndef ZARVEL_COMMANDS_PLAY_H_
#define ZARVEL_COMMANDS_PLAY_H_

#include <string>

#include "waveform/config.h"
#include "tape/tzx_data.h"
#include "commands/command_result.h"

namespace zarvel {

// `file_name` as typed. Audio set-up failures stop the program before the terminal is
// touched; a terminal error is returned after the terminal has been restored.
CommandResult play(const std::string& file_name, const ConfigRef& config, TzxData tape);

}  // namespace zarvel

#endif  // ZARVEL_COMMANDS_PLAY_H_
