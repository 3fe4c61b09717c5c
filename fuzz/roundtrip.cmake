# A row's seven texts through the CSV and fixed-width writers and back. The
# row comes from the program's own MakeSyslogRow (Qt-free code).
if(TARGET syslog AND TARGET export)
  add_executable(row_round_trip_fuzz ${CMAKE_CURRENT_LIST_DIR}/RowRoundTripFuzz.cpp
                                     ${PROJECT_SOURCE_DIR}/tests/support/Rfc4180Reader.cpp)
  target_include_directories(row_round_trip_fuzz PRIVATE ${PROJECT_SOURCE_DIR}/tests/support)
  if(TARGET handoff)
    target_link_libraries(row_round_trip_fuzz PRIVATE handoff)
  else()
    target_sources(row_round_trip_fuzz PRIVATE ${PROJECT_SOURCE_DIR}/app/SyslogRow.cpp)
    target_include_directories(row_round_trip_fuzz PRIVATE ${PROJECT_SOURCE_DIR}/app)
  endif()
  target_link_libraries(row_round_trip_fuzz PRIVATE syslog export platform project_warnings)
  target_link_options(row_round_trip_fuzz PRIVATE -fsanitize=fuzzer)
endif()
