// The play command: plays a tape through the default audio output with a live view.
#ifndef ZARVEL_COMMANDS_PLAY_H_
#define ZARVEL_COMMANDS_PLAY_H_

#include <optional>
#include <string>

#include "play/sdl_audio.h"
#include "tape/tzx_data.h"
#include "text/failure.h"
#include "waveform/config.h"

namespace zarvel {

struct PlayOptions {
  // Play the blocks as the tape's flow orders them, pausing at the blocks that stop the tape.
  bool follow_flow = false;
  // Whether a block that stops the tape only on a 48K machine stops it.
  bool machine_48k = true;
  // The output device's name, or a unique part of it; the default device when absent.
  std::optional<std::string> device;
};

// Prints the names of the audio output devices (play) or capture devices (record), one a line.
Result<> list_devices(AudioDirection direction);

// `file_name` as typed. A flow that cannot be followed and audio set-up failures come back
// before the terminal is touched; a terminal error ("Error: <reason>"), or the loss of the audio
// output while playing ("Error: audio output lost: <reason>"), after the terminal has been
// restored.
Result<> play(const std::string& file_name, const ConfigRef& config, TzxData tape,
              const PlayOptions& options = {});

}  // namespace zarvel

#endif  // ZARVEL_COMMANDS_PLAY_H_
