list(APPEND ZARVEL_TEST_SOURCES support/run_binary.cc support/tape_builder.cc)
