# Every place that states the version agrees with the newest entry of
# debian/changelog, and no document names a package file of a fixed version,
# since such a command fails once the next version is built.
#   cmake -DCHANGELOG=... -DPROJECT_VERSION=... -DMAN_PAGE=... -DMETAINFO=...
#         -DSOURCE=<checkout> -P StatedVersions.cmake
set(faults "")

# Read here on its own, not through the build's reader, so that a fault of
# that reader shows.
file(STRINGS ${CHANGELOG} headings REGEX "^venkaro-syslog-server \\(")
set(versions "")
foreach(heading IN LISTS headings)
  string(REGEX REPLACE "^venkaro-syslog-server \\(([^)]+)\\).*" "\\1" version "${heading}")
  list(APPEND versions ${version})
endforeach()
list(GET versions 0 newest)
string(REGEX MATCH "^[0-9]+(\\.[0-9]+)*" numeric ${newest})

if(NOT PROJECT_VERSION STREQUAL numeric)
  list(APPEND faults "the build's project version is ${PROJECT_VERSION}, the changelog's ${newest}")
endif()

file(STRINGS ${MAN_PAGE} title REGEX "^\\.TH ")
if(NOT title MATCHES "\"venkaro-syslog-server ${newest}\"")
  list(APPEND faults "${MAN_PAGE} has \"${title}\", not version ${newest}")
endif()

file(READ ${METAINFO} metainfo)
string(REGEX MATCHALL "<release version=\"[^\"]*\"" releases "${metainfo}")
string(REGEX REPLACE "<release version=\"([^\"]*)\"" "\\1" releases "${releases}")
if(NOT releases STREQUAL versions)
  list(JOIN releases ", " named)
  list(JOIN versions ", " entries)
  list(APPEND faults "${METAINFO} names the releases ${named}, the changelog ${entries}")
endif()

file(GLOB documents ${SOURCE}/README.md ${SOURCE}/doc/*.md ${SOURCE}/debian/README.Debian)
foreach(document IN LISTS documents)
  file(STRINGS ${document} named REGEX "venkaro-syslog-server_[0-9][^ ]*\\.deb")
  foreach(line IN LISTS named)
    list(APPEND faults "${document} names a package of a fixed version: ${line}")
  endforeach()
endforeach()

if(faults)
  list(JOIN faults "\n  " text)
  message(FATAL_ERROR "The version of debian/changelog is ${newest}, but:\n  ${text}")
endif()
message(STATUS "Version ${newest} stated alike everywhere")
