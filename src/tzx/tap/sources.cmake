list(APPEND ZARVEL_SOURCES
  src/tzx/tap/cpc.cc
  src/tzx/tap/crc_reader.cc
)
