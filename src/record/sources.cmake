list(APPEND ZARVEL_SOURCES
  src/record/csw_pulses.cc
  src/record/data.cc
  src/record/generalized_data.cc
  src/record/pzx_pulses.cc
  src/record/read_error.cc
  src/record/tape_reader.cc
)
