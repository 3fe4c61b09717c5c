# Cost of turning received bytes into on-screen text, per message.
if(TARGET toolkit)
  add_executable(text_from_bytes_bench ${CMAKE_CURRENT_LIST_DIR}/TextFromBytesBench.cpp)
  target_link_libraries(text_from_bytes_bench PRIVATE toolkit benchmark::benchmark
                        project_warnings)
  target_compile_definitions(text_from_bytes_bench PRIVATE QT_NO_CAST_FROM_ASCII)
endif()
