# zg_debian_version(<line> <out>): the Debian package version for the line that
# `zarvo-golo -version` prints, "Zarvo Golo <number> (<commit>, built <time>)" with the
# parenthesis optional. A release number is kept, its hyphens turned into tildes so that
# 1.0.0-rc1 sorts before 1.0.0. A development build's number (devel, devel-dirty, unknown) does
# not start with a digit, which Debian requires: it becomes 0~<number>+<commit>, below every
# release.
function(zg_debian_version line out)
  if(NOT line MATCHES "^Zarvo Golo ([^ ]+)( \\(([0-9a-f]+)[,)])?")
    message(FATAL_ERROR "not a version line: ${line}")
  endif()
  set(commit "${CMAKE_MATCH_3}")
  string(REPLACE "-" "~" version "${CMAKE_MATCH_1}")
  if(NOT version MATCHES "^[0-9]")
    set(version "0~${version}")
    if(commit)
      string(APPEND version "+${commit}")
    endif()
  endif()
  set(${out} "${version}" PARENT_SCOPE)
endfunction()
