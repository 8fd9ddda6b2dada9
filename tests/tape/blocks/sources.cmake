list(APPEND ZARVEL_TEST_SOURCES
  tape/blocks/block_sound_test.cc
  tape/blocks/control_blocks_test.cc
  tape/blocks/csw_recording_test.cc
  tape/blocks/data_blocks_test.cc
  tape/blocks/generalized_data_block_test.cc
  tape/blocks/hardware_type_test.cc
  tape/blocks/information_blocks_test.cc
  tape/blocks/spectrum_rom_block_test.cc
)
