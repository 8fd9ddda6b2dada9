list(APPEND ZARVEL_SOURCES src/tzx/waveforms/waveform.cc)
