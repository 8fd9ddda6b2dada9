list(APPEND ZARVEL_SOURCES
  src/tape/csw_file.cc
  src/tape/header.cc
  src/tape/pzx_file.cc
  src/tape/tap_file.cc
  src/tape/tape_writer.cc
  src/tape/tape_file.cc
  src/tape/tzx_data.cc
)
