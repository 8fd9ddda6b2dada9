list(APPEND ZARVEL_TEST_SOURCES ui/commands/convert_test.cc ui/commands/inspect_test.cc)
