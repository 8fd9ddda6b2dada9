list(APPEND ZARVEL_TEST_SOURCES ui/audio/audio_output_test.cc ui/audio/device_renderer_test.cc ui/audio/player_output_test.cc ui/audio/source_queue_test.cc)
