# The command line parser: the entry's own library, the only one that links CLI11.
list(APPEND ZARVEL_APP_SOURCES src/app/cli.cc)
