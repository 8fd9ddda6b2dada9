list(APPEND ZARVEL_SOURCES
  src/terminal/buffer.cc
  src/terminal/char_width.cc
  src/terminal/inline_view.cc
  src/terminal/keys.cc
  src/terminal/progress_line.cc
  src/terminal/stop_request.cc
  src/terminal/terminal.cc
  src/terminal/terminal_session.cc
  src/terminal/widgets.cc
)
