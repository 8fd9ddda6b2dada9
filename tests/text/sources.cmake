list(APPEND ZARVEL_TEST_SOURCES
  text/display_text_test.cc
  text/utf8_test.cc
)
