# Flood benchmark of the real main window on the offscreen platform, against
# the bare receiver of the receive benchmark.
if(TARGET app)
  add_executable(flood_bench
    ${CMAKE_CURRENT_LIST_DIR}/flood/FloodBench.cpp
    ${CMAKE_CURRENT_LIST_DIR}/flood/LoopLatencyProbe.cpp
    ${CMAKE_CURRENT_LIST_DIR}/flood/ProcessFigures.cpp
    ${CMAKE_CURRENT_LIST_DIR}/flood/ServeEvents.cpp
    ${CMAKE_CURRENT_LIST_DIR}/receive/LoadSender.cpp
    ${CMAKE_CURRENT_LIST_DIR}/receive/ReferenceReceiver.cpp
    ${CMAKE_CURRENT_LIST_DIR}/receive/ThreadCpuClock.cpp
    ${CMAKE_CURRENT_LIST_DIR}/tcp/TcpLoadSender.cpp
    ${CMAKE_CURRENT_LIST_DIR}/tcp/TcpReferenceReceiver.cpp)
  set_target_properties(flood_bench PROPERTIES AUTOMOC ON)
  target_include_directories(flood_bench PRIVATE ${CMAKE_CURRENT_LIST_DIR}/receive
                                                 ${CMAKE_CURRENT_LIST_DIR}/tcp)
  target_compile_definitions(flood_bench PRIVATE QT_NO_CAST_FROM_ASCII)
  target_link_libraries(flood_bench PRIVATE app project_warnings)
endif()
