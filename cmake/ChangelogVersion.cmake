# The version is kept in one place, the newest entry of debian/changelog. The
# build, the manual page and the AppStream metadata take it from there, so no
# copy of it can fall behind.
#
# changelog_releases(<changelog> <prefix>) sets in the caller's scope:
#   <prefix>_VERSION   the newest entry's version as Debian writes it (1.3, 1.4-1)
#   <prefix>_NUMERIC   its leading numbers, the form project(VERSION) takes (1.3, 1.4)
#   <prefix>_MONTH     the month of the newest entry, "December 2026", for the manual page
#   <prefix>_RELEASES  one AppStream <release> element per entry, newest first
# and re-runs the configuration whenever the changelog changes.

set(_changelog_months Jan Feb Mar Apr May Jun Jul Aug Sep Oct Nov Dec)
set(_changelog_month_names January February March April May June July August September
                           October November December)

function(changelog_releases changelog prefix)
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${changelog})
  # Only the heading and the trailer line of each entry; the text between may
  # hold anything.
  file(STRINGS ${changelog} lines REGEX "^[a-z0-9][a-z0-9.+-]* \\(|^ -- ")
  set(version "")
  set(releases "")
  set(newest "")
  foreach(line IN LISTS lines)
    if(line MATCHES "^[a-z0-9][a-z0-9.+-]* \\(([^)]+)\\)")
      set(version ${CMAKE_MATCH_1})
    elseif(line MATCHES "^ -- .*  [A-Z][a-z][a-z], ([0-9]+) ([A-Z][a-z][a-z]) ([0-9][0-9][0-9][0-9]) "
           AND NOT version STREQUAL "")
      set(day ${CMAKE_MATCH_1})
      set(year ${CMAKE_MATCH_3})
      list(FIND _changelog_months ${CMAKE_MATCH_2} month)
      if(month LESS 0)
        message(FATAL_ERROR "${changelog}: no month in \"${line}\"")
      endif()
      if(newest STREQUAL "")
        set(newest ${version})
        list(GET _changelog_month_names ${month} month_name)
        set(${prefix}_MONTH "${month_name} ${year}" PARENT_SCOPE)
      endif()
      math(EXPR month "${month} + 1")
      string(LENGTH "${month}" digits)
      if(digits EQUAL 1)
        set(month 0${month})
      endif()
      string(LENGTH "${day}" digits)
      if(digits EQUAL 1)
        set(day 0${day})
      endif()
      string(APPEND releases "    <release version=\"${version}\" date=\"${year}-${month}-${day}\"/>\n")
      set(version "")
    endif()
  endforeach()
  if(newest STREQUAL "")
    message(FATAL_ERROR "${changelog}: no entry with a version and a date")
  endif()
  # An epoch (1:) comes first and a Debian revision (-1) or a tilde after the
  # numbers; project() takes the numbers alone.
  if(NOT newest MATCHES "^([0-9]+:)?([0-9]+(\\.[0-9]+)*)")
    message(FATAL_ERROR "${changelog}: the version ${newest} does not start with a number")
  endif()
  set(${prefix}_NUMERIC ${CMAKE_MATCH_2} PARENT_SCOPE)
  set(${prefix}_VERSION ${newest} PARENT_SCOPE)
  string(REGEX REPLACE "\n$" "" releases "${releases}")
  set(${prefix}_RELEASES "${releases}" PARENT_SCOPE)
endfunction()
