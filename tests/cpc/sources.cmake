list(APPEND ZARVEL_TEST_SOURCES
  cpc/cpc_test.cc
  cpc/crc_reader_test.cc
)
