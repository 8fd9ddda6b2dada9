list(APPEND ZARVEL_TEST_SOURCES
  terminal/buffer_test.cc
  terminal/char_width_test.cc
  terminal/inline_view_test.cc
  terminal/keys_test.cc
  terminal/progress_line_test.cc
  terminal/terminal_test.cc
  terminal/widgets_test.cc
)
