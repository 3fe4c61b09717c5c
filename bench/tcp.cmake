# TCP load benchmark of the real main window on the offscreen platform,
# against rsyslog's imtcp run privately from its unpacked package.
if(TARGET app)
  add_executable(tcp_bench
    ${CMAKE_CURRENT_LIST_DIR}/tcp/TcpBench.cpp
    ${CMAKE_CURRENT_LIST_DIR}/tcp/PrivateRsyslog.cpp
    ${CMAKE_CURRENT_LIST_DIR}/tcp/TcpLoadSender.cpp
    ${CMAKE_CURRENT_LIST_DIR}/flood/ServeEvents.cpp
    ${CMAKE_CURRENT_LIST_DIR}/receive/ThreadCpuClock.cpp)
  target_include_directories(tcp_bench PRIVATE ${CMAKE_CURRENT_LIST_DIR}/tcp
                                               ${CMAKE_CURRENT_LIST_DIR}/flood
                                               ${CMAKE_CURRENT_LIST_DIR}/receive)
  target_compile_definitions(tcp_bench PRIVATE QT_NO_CAST_FROM_ASCII
    RSYSLOG_DAEMON_TREE="${PROJECT_SOURCE_DIR}/build/interop-daemons/tree")
  target_link_libraries(tcp_bench PRIVATE app project_warnings)
endif()
