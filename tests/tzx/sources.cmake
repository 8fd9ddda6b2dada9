list(APPEND ZARVEL_TEST_SOURCES tzx/player_test.cc tzx/read_error_test.cc tzx/tzx_data_test.cc)
