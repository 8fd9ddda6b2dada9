list(APPEND ZARVEL_TEST_SOURCES
  tzx/waveforms/data_waveform_test.cc
  tzx/waveforms/direct_waveform_test.cc
  tzx/waveforms/pause_waveform_test.cc
  tzx/waveforms/pilot_waveform_test.cc
  tzx/waveforms/pulse_sequence_waveform_test.cc
  tzx/waveforms/sync_waveform_test.cc
  tzx/waveforms/timing_test.cc
  tzx/waveforms/waveform_properties_test.cc
)
