list(APPEND ZARVEL_TEST_SOURCES ui/commands/convert_test.cc ui/commands/inspect_test.cc)
list(APPEND ZARVEL_TEST_SOURCES ui/commands/figlet_test.cc ui/commands/play_keys_test.cc
  ui/commands/play_screen_test.cc ui/commands/play_test.cc)
