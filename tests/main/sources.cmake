list(APPEND ZARVEL_TEST_SOURCES main/cli_test.cc)
list(APPEND ZARVEL_TEST_SOURCES main/bad_inputs_test.cc)
