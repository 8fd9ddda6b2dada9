list(APPEND ZARVEL_TEST_SOURCES
  tape/tzx_data_test.cc
)
