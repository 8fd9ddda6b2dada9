list(APPEND ZARVEL_SOURCES
  src/signal/tape_flow.cc
  src/signal/tape_signal.cc
)
