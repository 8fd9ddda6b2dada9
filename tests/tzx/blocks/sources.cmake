list(APPEND ZARVEL_TEST_SOURCES
  tzx/blocks/hardware_type_test.cc
)
