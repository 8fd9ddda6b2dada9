list(APPEND ZARVEL_SOURCES
  src/ui/commands/convert.cc
  src/ui/commands/figlet.cc
  src/ui/commands/inspect.cc
  src/ui/commands/output_file.cc
  src/ui/commands/play.cc
  src/ui/commands/play_keys.cc
  src/ui/commands/play_screen.cc
)
