# The reader of debian/changelog that the build takes its version from, on
# changelogs of versions as Debian writes them.
#   cmake -DMODULE=.../ChangelogVersion.cmake -DWORK=<folder> -P ChangelogVersionTest.cmake
include(${MODULE})
set(faults "")

# entry(<out> <version> <date>): one changelog entry with the text that
# might trip a reader (a line that starts like a heading, a " -- " inside).
function(entry out version date)
  set(${out} "${${out}}venkaro-syslog-server (${version}) unstable; urgency=medium

  * Fixes (1.0) -- as before.
venkaro text (9.9) that is not a heading

 -- Venkaro Syslog-Server Demo team <syslog-demo@example.com>  ${date}

" PARENT_SCOPE)
endfunction()

# expect(<case> <changelog text> <version> <numeric> <month> <releases...>)
function(expect name text version numeric month)
  file(WRITE ${WORK}/${name}.changelog "${text}")
  changelog_releases(${WORK}/${name}.changelog got)
  list(JOIN ARGN "\n" releases)
  foreach(field VERSION NUMERIC MONTH RELEASES)
    string(TOLOWER ${field} wanted)
    if(NOT got_${field} STREQUAL ${wanted})
      list(APPEND faults "${name}: ${field} is \"${got_${field}}\", not \"${${wanted}}\"")
    endif()
  endforeach()
  set(faults "${faults}" PARENT_SCOPE)
endfunction()

set(two "")
entry(two 1.4 "Mon, 01 Feb 2027 09:00:00 +0000")
entry(two 1.3 "Fri, 18 Dec 2026 01:00:00 +0000")
expect(two_entries "${two}" 1.4 1.4 "February 2027"
       "    <release version=\"1.4\" date=\"2027-02-01\"/>"
       "    <release version=\"1.3\" date=\"2026-12-18\"/>")

set(revision "")
entry(revision 1:2.0.1-3 "Sun, 5 Mar 2028 23:59:59 +0100")
expect(epoch_and_revision "${revision}" 1:2.0.1-3 2.0.1 "March 2028"
       "    <release version=\"1:2.0.1-3\" date=\"2028-03-05\"/>")

set(candidate "")
entry(candidate 1.4~rc1 "Tue, 30 Nov 2027 12:00:00 +0000")
expect(release_candidate "${candidate}" 1.4~rc1 1.4 "November 2027"
       "    <release version=\"1.4~rc1\" date=\"2027-11-30\"/>")

if(faults)
  list(JOIN faults "\n  " text)
  message(FATAL_ERROR "The changelog's reader:\n  ${text}")
endif()
