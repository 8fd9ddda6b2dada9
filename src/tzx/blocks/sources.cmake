list(APPEND ZARVEL_SOURCES
  src/tzx/blocks/hardware_type.cc
  src/tzx/blocks/hardware_vocabulary.cc
  src/tzx/blocks/read_block.cc
  src/tzx/blocks/undefined_block_type_block.cc
)
