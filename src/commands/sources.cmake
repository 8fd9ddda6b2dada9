list(APPEND ZARVEL_SOURCES
  src/commands/block_values.cc
  src/commands/check.cc
  src/commands/convert.cc
  src/commands/convert_batch.cc
  src/commands/decode.cc
  src/commands/decoded_tape.cc
  src/commands/figlet.cc
  src/commands/inspect.cc
  src/commands/play.cc
  src/commands/play_keys.cc
  src/commands/play_screen.cc
  src/commands/record.cc
  src/commands/record_screen.cc
)
