list(APPEND ZARVEL_TEST_SOURCES
  signal/tape_signal_test.cc
)
