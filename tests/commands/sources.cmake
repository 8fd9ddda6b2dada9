list(APPEND ZARVEL_TEST_SOURCES
  commands/convert_batch_test.cc
  commands/convert_test.cc
  commands/check_test.cc
  commands/decode_test.cc
  commands/figlet_test.cc
  commands/inspect_test.cc
  commands/play_keys_test.cc
  commands/play_screen_test.cc
  commands/play_test.cc
  commands/record_screen_test.cc
  commands/record_test.cc
)
