# Load benchmark of the syslog receiver on loopback against a bare receiver.
if(TARGET receiver)
  add_executable(receive_bench
    ${CMAKE_CURRENT_LIST_DIR}/receive/ReceiveBench.cpp
    ${CMAKE_CURRENT_LIST_DIR}/receive/LoadSender.cpp
    ${CMAKE_CURRENT_LIST_DIR}/receive/ReferenceReceiver.cpp
    ${CMAKE_CURRENT_LIST_DIR}/receive/SyslogServerUnderLoad.cpp
    ${CMAKE_CURRENT_LIST_DIR}/receive/ThreadCpuClock.cpp)
  target_link_libraries(receive_bench PRIVATE receiver project_warnings)
endif()
