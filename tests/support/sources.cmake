list(APPEND ZARVEL_TEST_SOURCES support/tape_builder.cc)
