list(APPEND ZARVEL_TEST_SOURCES
  tzx/blocks/control_blocks_test.cc
  tzx/blocks/data_blocks_test.cc
  tzx/blocks/information_blocks_test.cc
)
