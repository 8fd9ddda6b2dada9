list(APPEND ZARVEL_TEST_SOURCES
  decode/bit_doubts_test.cc
  decode/block_finder_test.cc
  decode/edge_detector_test.cc
  decode/filters_test.cc
  decode/pulse_store_test.cc
  decode/sample_history_test.cc
  decode/bit_trellis_test.cc
  decode/decoder_test.cc
)
