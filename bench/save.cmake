# Saving a full message list as the window does, CSV and fixed width.
if(TARGET app)
  add_executable(save_bench ${CMAKE_CURRENT_LIST_DIR}/SaveBench.cpp)
  target_link_libraries(save_bench PRIVATE app benchmark::benchmark project_warnings)
endif()
