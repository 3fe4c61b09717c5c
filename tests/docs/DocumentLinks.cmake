# Every relative link of the documents finds its file, and where it names a
# section (#...), a heading of that file that GitHub gives this anchor, so
# that moving a text or renaming a heading cannot leave a link behind.
#   cmake -DSOURCE=<checkout> -P DocumentLinks.cmake
cmake_minimum_required(VERSION 3.25)

# The anchors of a Markdown file's headings, as GitHub makes them: lower
# case, punctuation dropped, spaces as hyphens.
function(heading_anchors file out)
  file(STRINGS ${file} headings REGEX "^#+ ")
  set(anchors "")
  foreach(heading IN LISTS headings)
    string(REGEX REPLACE "^#+ +" "" anchor "${heading}")
    string(TOLOWER "${anchor}" anchor)
    string(REGEX REPLACE "[]!\"#$%&'()*+,./:;<=>?@[\\^`{|}~]" "" anchor "${anchor}")
    string(REPLACE " " "-" anchor "${anchor}")
    list(APPEND anchors "${anchor}")
  endforeach()
  set(${out} "${anchors}" PARENT_SCOPE)
endfunction()

set(faults "")
file(GLOB documents ${SOURCE}/README.md ${SOURCE}/doc/*.md)
foreach(document IN LISTS documents)
  get_filename_component(folder ${document} DIRECTORY)
  file(READ ${document} text)
  # Square brackets would group the elements of a CMake list.
  string(REPLACE "]" ">" text "${text}")
  string(REPLACE "[" "<" text "${text}")
  string(REGEX MATCHALL ">\\([^)]*\\)" links "${text}")
  foreach(link IN LISTS links)
    string(REGEX REPLACE "^>\\(([^)]*)\\)$" "\\1" target "${link}")
    if(target MATCHES "^[a-z]+:")
      continue()  # a web address
    endif()
    string(REGEX REPLACE "#.*" "" path "${target}")
    set(file ${document})
    if(NOT path STREQUAL "")
      get_filename_component(file ${path} ABSOLUTE BASE_DIR ${folder})
    endif()
    if(NOT EXISTS ${file})
      list(APPEND faults "${document}: ${target}: no such file")
    elseif(target MATCHES "#(.*)$")
      set(anchor ${CMAKE_MATCH_1})
      heading_anchors(${file} anchors)
      if(NOT anchor IN_LIST anchors)
        list(APPEND faults "${document}: ${target}: no such section")
      endif()
    endif()
  endforeach()
endforeach()

if(faults)
  list(JOIN faults "\n  " text)
  message(FATAL_ERROR "Links that lead nowhere:\n  ${text}")
endif()
