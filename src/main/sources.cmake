list(APPEND ZARVEL_SOURCES src/main/cli.cc src/main/config.cc src/main/fatal.cc)
