list(APPEND ZARVEL_SOURCES
  src/wav/fd_file.cc
  src/wav/output_file.cc
  src/wav/recording_file.cc
  src/wav/wav_writer.cc
)
