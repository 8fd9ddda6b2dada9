list(APPEND ZARVEL_TEST_SOURCES
  play/audio_output_test.cc
  play/device_renderer_test.cc
  play/player_output_test.cc
  play/player_test.cc
  play/sdl_audio_test.cc
  play/source_queue_test.cc
)
