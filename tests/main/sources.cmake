list(APPEND ZARVEL_TEST_SOURCES main/cli_test.cc)
