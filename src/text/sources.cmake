list(APPEND ZARVEL_SOURCES
  src/text/display_text.cc
  src/text/utf8.cc
)
