// The convert command: renders a whole tape into a mono 16-bit WAV file.
#ifndef ZARVEL_COMMANDS_CONVERT_H_
#define ZARVEL_COMMANDS_CONVERT_H_

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "tape/tzx_data.h"
#include "text/failure.h"
#include "wav/wav_writer.h"
#include "waveform/config.h"

namespace zarvel {

// The output name that stands for standard output.
inline constexpr std::string_view kStandardOutput = "-";

// An output name that ends in "/" names a folder for the WAV files.
bool names_folder(std::string_view output_file_name);

// The output path: the given name; else the tape's name with the format's extension ("wav"
// or "flac"), in the given folder or beside the tape.
std::filesystem::path wav_path_for(const std::string& tape_file_name,
                                   const std::optional<std::string>& output_file_name,
                                   AudioFormat format = AudioFormat::Wav);

// Converts the tape into `output` (standard output for "-", where a closed pipe ends the
// command quietly), its blocks in file order or, with `follow_flow`, as the tape's flow
// orders them. The file is a WAV or a FLAC file as `format` says, else as the output's
// extension asks (standard output: WAV). A flow that cannot be followed and a refused
// extension are returned before the output is opened; on an output failure nothing partial is
// left behind.
Result<> convert(const std::filesystem::path& output, const ConfigRef& config, TzxData tape,
                 bool follow_flow = false, std::optional<AudioFormat> format = std::nullopt);

}  // namespace zarvel

#endif  // ZARVEL_COMMANDS_CONVERT_H_
