list(APPEND ZARVEL_SOURCES
  src/tzx/blocks/read_block.cc
  src/tzx/blocks/undefined_block_type_block.cc
)
