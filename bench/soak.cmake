# Soak benchmark of the real main window: a steady load for minutes, memory and
# event-loop latency once a minute, and where every datagram sent went.
if(TARGET app)
  add_executable(soak_bench
    ${CMAKE_CURRENT_LIST_DIR}/soak/SoakBench.cpp
    ${CMAKE_CURRENT_LIST_DIR}/soak/ResidentMemory.cpp
    ${CMAKE_CURRENT_LIST_DIR}/soak/SoakAccount.cpp
    ${CMAKE_CURRENT_LIST_DIR}/flood/LoopLatencyProbe.cpp
    ${CMAKE_CURRENT_LIST_DIR}/flood/ProcessFigures.cpp
    ${CMAKE_CURRENT_LIST_DIR}/flood/ServeEvents.cpp
    ${CMAKE_CURRENT_LIST_DIR}/receive/LoadSender.cpp)
  set_target_properties(soak_bench PROPERTIES AUTOMOC ON)
  target_include_directories(soak_bench PRIVATE ${CMAKE_CURRENT_LIST_DIR}/flood
                                                ${CMAKE_CURRENT_LIST_DIR}/receive)
  target_compile_definitions(soak_bench PRIVATE QT_NO_CAST_FROM_ASCII)
  target_link_libraries(soak_bench PRIVATE app project_warnings)
endif()
