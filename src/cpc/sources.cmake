list(APPEND ZARVEL_SOURCES
  src/cpc/cpc.cc
  src/cpc/crc_reader.cc
)
