list(APPEND ZARVEL_TEST_SOURCES
  waveform/data_waveform_test.cc
  waveform/direct_waveform_test.cc
  waveform/generalized_waveform_test.cc
  waveform/pause_waveform_test.cc
  waveform/pilot_waveform_test.cc
  waveform/pulse_sequence_waveform_test.cc
  waveform/pzx_waveform_test.cc
  waveform/sync_waveform_test.cc
  waveform/timing_test.cc
  waveform/waveform_properties_test.cc
)
