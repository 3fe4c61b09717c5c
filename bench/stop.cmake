# Switching off under a TCP flood: what it reads of the connections and how long it takes.
if(TARGET receiver)
  add_executable(stop_bench
    ${CMAKE_CURRENT_LIST_DIR}/stop/StopBench.cpp
    ${CMAKE_CURRENT_LIST_DIR}/tcp/TcpLoadSender.cpp)
  target_include_directories(stop_bench PRIVATE ${CMAKE_CURRENT_LIST_DIR}/tcp)
  target_link_libraries(stop_bench PRIVATE receiver project_warnings)
endif()
