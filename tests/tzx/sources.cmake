list(APPEND ZARVEL_TEST_SOURCES tzx/read_error_test.cc)
