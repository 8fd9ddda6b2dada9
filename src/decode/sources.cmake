list(APPEND ZARVEL_SOURCES
  src/decode/bit_doubts.cc
  src/decode/block_finder.cc
  src/decode/decoder.cc
  src/decode/edge_detector.cc
  src/decode/filters.cc
  src/decode/glitch_filter.cc
  src/decode/pulse_store.cc
  src/decode/recording.cc
  src/decode/sample_history.cc
  src/decode/bit_trellis.cc
)
