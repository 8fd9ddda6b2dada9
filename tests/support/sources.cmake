list(APPEND ZARVEL_TEST_SOURCES support/block_reading.cc support/run_binary.cc support/tape_builder.cc)
list(APPEND ZARVEL_TEST_SOURCES support/cpc_record_builder.cc support/degrade.cc)
list(APPEND ZARVEL_TEST_SOURCES support/pseudo_terminal.cc support/screen_model.cc
  support/terminal_program.cc)
