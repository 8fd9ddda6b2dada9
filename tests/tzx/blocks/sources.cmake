list(APPEND ZARVEL_TEST_SOURCES
  tzx/blocks/block_sound_test.cc
  tzx/blocks/control_blocks_test.cc
  tzx/blocks/data_blocks_test.cc
  tzx/blocks/hardware_type_test.cc
  tzx/blocks/information_blocks_test.cc
)
