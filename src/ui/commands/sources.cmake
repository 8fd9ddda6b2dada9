list(APPEND ZARVEL_SOURCES
  src/ui/commands/convert.cc
  src/ui/commands/inspect.cc
  src/ui/commands/output_file.cc
)
