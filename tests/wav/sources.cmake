list(APPEND ZARVEL_TEST_SOURCES
  wav/recording_file_test.cc
  wav/wav_writer_test.cc
)
