list(APPEND ZARVEL_TEST_SOURCES
  wav/wav_writer_test.cc
)
