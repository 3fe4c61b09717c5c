# A TCP stream split into frames, whole and in reads cut anywhere.
if(TARGET receiver)
  add_executable(frame_splitter_fuzz ${CMAKE_CURRENT_LIST_DIR}/FrameSplitterFuzz.cpp)
  target_link_libraries(frame_splitter_fuzz PRIVATE receiver project_warnings)
  target_link_options(frame_splitter_fuzz PRIVATE -fsanitize=fuzzer)
endif()
