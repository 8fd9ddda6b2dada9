# The command line parser goes into the entry's own library; fatal() is still called below it.
list(APPEND ZARVEL_APP_SOURCES src/app/cli.cc)
list(APPEND ZARVEL_SOURCES src/app/fatal.cc)
