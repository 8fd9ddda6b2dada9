list(APPEND ZARVEL_TEST_SOURCES
  support/pseudo_terminal.cc
  support/run_binary.cc
  support/screen_model.cc
  support/tape_builder.cc
)
