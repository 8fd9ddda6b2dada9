list(APPEND ZARVEL_SOURCES
  src/tzx/blocks.cc
  src/tzx/data.cc
  src/tzx/display_text.cc
  src/tzx/duration.cc
  src/tzx/header.cc
  src/tzx/player.cc
  src/tzx/read_error.cc
  src/tzx/tape_reader.cc
  src/tzx/tape_signal.cc
  src/tzx/tzx_data.cc
  src/tzx/utf8.cc
)
