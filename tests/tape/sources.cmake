list(APPEND ZARVEL_TEST_SOURCES
  tape/csw_file_test.cc
  tape/pzx_file_test.cc
  tape/tape_damage_test.cc
  tape/tape_file_test.cc
  tape/tape_writer_test.cc
  tape/tzx_data_test.cc
)
