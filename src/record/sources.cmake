list(APPEND ZARVEL_SOURCES
  src/record/data.cc
  src/record/read_error.cc
  src/record/tape_reader.cc
)
