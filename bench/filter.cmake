# Refiltering a million held rows of a realistic mix, by substring and by
# regular expression, in steps on the event loop.
if(TARGET app)
  add_executable(filter_bench ${CMAKE_CURRENT_LIST_DIR}/filter/FilterBench.cpp
                              ${CMAKE_CURRENT_LIST_DIR}/filter/RealisticRows.cpp)
  target_include_directories(filter_bench PRIVATE ${CMAKE_CURRENT_LIST_DIR}/filter)
  target_compile_definitions(filter_bench PRIVATE QT_NO_CAST_FROM_ASCII)
  target_link_libraries(filter_bench PRIVATE app project_warnings)
endif()
