list(APPEND ZARVEL_TEST_SOURCES support/tape_builder.cc)
list(APPEND ZARVEL_TEST_SOURCES support/cpc_record_builder.cc)
