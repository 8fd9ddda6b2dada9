list(APPEND ZARVEL_TEST_SOURCES tzx/display_text_test.cc tzx/player_test.cc tzx/read_error_test.cc tzx/tape_signal_test.cc tzx/tzx_data_test.cc tzx/utf8_test.cc)
