list(APPEND ZARVEL_SOURCES
  src/waveform/config.cc
  src/waveform/csw_waveform.cc
  src/waveform/data_waveform.cc
  src/waveform/direct_waveform.cc
  src/waveform/duration.cc
  src/waveform/generalized_waveform.cc
  src/waveform/pause_waveform.cc
  src/waveform/pilot_waveform.cc
  src/waveform/pulse_sequence_waveform.cc
  src/waveform/pzx_waveform.cc
  src/waveform/sync_waveform.cc
  src/waveform/timing.cc
  src/waveform/waveform.cc
)
