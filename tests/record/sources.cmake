list(APPEND ZARVEL_TEST_SOURCES
  record/read_error_test.cc
)
