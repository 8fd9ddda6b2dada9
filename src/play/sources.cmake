list(APPEND ZARVEL_SOURCES
  src/play/audio_input.cc
  src/play/audio_output.cc
  src/play/device_renderer.cc
  src/play/player.cc
  src/play/sdl_audio.cc
  src/play/sdl_library.cc
  src/play/source_queue.cc
)
