# The README is the front door: what the program is, how to install and run
# it, and where the rest is. The manual is doc/guide.md.
#   cmake -DREADME=<README.md> -DMOST=<lines> -P ReadmeLength.cmake
cmake_minimum_required(VERSION 3.25)
file(READ ${README} text)
string(REGEX MATCHALL "\n" ends "${text}")
list(LENGTH ends lines)
if(lines GREATER MOST)
  message(FATAL_ERROR "${README} has ${lines} lines, more than ${MOST}: "
                      "what is not the front door belongs in doc/guide.md")
endif()
