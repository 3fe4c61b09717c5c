if(TARGET receiver)
  add_executable(admission_bench ${CMAKE_CURRENT_LIST_DIR}/AdmissionBench.cpp)
  target_link_libraries(admission_bench PRIVATE receiver benchmark::benchmark project_warnings)
endif()
