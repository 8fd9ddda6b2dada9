list(APPEND ZARVEL_TEST_SOURCES
  ui/terminal/buffer_test.cc
  ui/terminal/char_width_test.cc
  ui/terminal/inline_view_test.cc
  ui/terminal/keys_test.cc
  ui/terminal/terminal_test.cc
  ui/terminal/widgets_test.cc
)
