list(APPEND ZARVEL_TEST_SOURCES
  tzx/tap/cpc_test.cc
  tzx/tap/crc_reader_test.cc
)
