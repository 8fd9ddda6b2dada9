list(APPEND ZARVEL_SOURCES src/main/config.cc src/main/fatal.cc)
