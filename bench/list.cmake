# Cost of appending a batch of rows to the full message list, with and without a view.
if(TARGET app)
  add_executable(list_bench ${CMAKE_CURRENT_LIST_DIR}/ListBench.cpp
                            ${CMAKE_CURRENT_LIST_DIR}/AllocationCounter.cpp)
  target_compile_definitions(list_bench PRIVATE QT_NO_CAST_FROM_ASCII)
  target_link_libraries(list_bench PRIVATE app benchmark::benchmark project_warnings)
endif()
