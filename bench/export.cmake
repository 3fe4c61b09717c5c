if(TARGET export)
  add_executable(save_bench ${CMAKE_CURRENT_LIST_DIR}/SaveBench.cpp)
  target_link_libraries(save_bench PRIVATE export benchmark::benchmark project_warnings)
endif()
