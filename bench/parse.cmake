if(TARGET syslog)
  add_executable(parse_bench ${CMAKE_CURRENT_LIST_DIR}/ParseBench.cpp
                             ${CMAKE_CURRENT_LIST_DIR}/AllocationCounter.cpp)
  target_link_libraries(parse_bench PRIVATE syslog benchmark::benchmark project_warnings)
endif()
