list(APPEND ZARVEL_SOURCES
  src/tzx/waveforms/data_waveform.cc
  src/tzx/waveforms/direct_waveform.cc
  src/tzx/waveforms/pause_waveform.cc
  src/tzx/waveforms/pilot_waveform.cc
  src/tzx/waveforms/pulse_sequence_waveform.cc
  src/tzx/waveforms/sync_waveform.cc
  src/tzx/waveforms/timing.cc
  src/tzx/waveforms/waveform.cc
)
