list(APPEND ZARVEL_SOURCES
  src/ui/audio/audio_output.cc
  src/ui/audio/device_renderer.cc
  src/ui/audio/source_queue.cc
)
