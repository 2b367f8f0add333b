# The server's endpoint suite once more, whole, on PostgreSQL: one throwaway cluster for the
# run, started by the test itself (tests/server/backends.cpp). The SQLite run is the
# per-test one that gtest_discover_tests registers.
if(TARGET test_server)
  add_test(NAME server_endpoints_postgresql COMMAND test_server)
  set_tests_properties(server_endpoints_postgresql PROPERTIES
    ENVIRONMENT "KALVOR_TEST_BACKEND=postgresql"
    LABELS "server;programs" TIMEOUT 300)
endif()

# The server tests talk to it as the game does, with an HTTP client: cpp-httplib's.
if(TARGET test_server)
  pkg_check_modules(SERVER_TEST_HTTPLIB REQUIRED IMPORTED_TARGET cpp-httplib)
  target_link_libraries(test_server PRIVATE PkgConfig::SERVER_TEST_HTTPLIB)
endif()
