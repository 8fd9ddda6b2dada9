list(APPEND ZARVEL_TEST_SOURCES
  signal/tape_flow_test.cc
  signal/tape_signal_test.cc
)
