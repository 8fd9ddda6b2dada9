list(APPEND ZARVEL_SOURCES
  src/app/cli.cc
  src/app/fatal.cc
)
