# A row's seven texts through the CSV and fixed-width writers and back. The
# row comes from the program's own MakeSyslogRow (Qt-free code).
if(TARGET handoff AND TARGET export)
  add_executable(row_round_trip_fuzz ${CMAKE_CURRENT_LIST_DIR}/RowRoundTripFuzz.cpp
                                     ${PROJECT_SOURCE_DIR}/tests/support/Rfc4180Reader.cpp)
  target_include_directories(row_round_trip_fuzz PRIVATE ${PROJECT_SOURCE_DIR}/tests/support)
  target_link_libraries(row_round_trip_fuzz PRIVATE handoff syslog export platform project_warnings)
  target_link_options(row_round_trip_fuzz PRIVATE -fsanitize=fuzzer)
endif()
