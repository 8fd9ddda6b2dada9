list(APPEND ZARVEL_TEST_SOURCES
  app/bad_inputs_test.cc
  app/cli_test.cc
  app/interrupt_test.cc
  app/messages_test.cc
)
