list(APPEND ZARVEL_TEST_SOURCES ui/audio/source_queue_test.cc)
