list(APPEND ZARVEL_SOURCES
  src/ui/terminal/buffer.cc
  src/ui/terminal/char_width.cc
  src/ui/terminal/inline_view.cc
  src/ui/terminal/keys.cc
  src/ui/terminal/terminal.cc
  src/ui/terminal/widgets.cc
)
