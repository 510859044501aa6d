# Writes the build stamps from git into OUT, keeping the old file (and its build time) when the
# revision, tag and dirty state did not change, so unchanged sources do not relink.
execute_process(COMMAND git -C ${SRC} rev-parse HEAD OUTPUT_VARIABLE rev
                OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  set(rev "")
endif()
execute_process(COMMAND git -C ${SRC} describe --tags --exact-match HEAD OUTPUT_VARIABLE tag
                OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
execute_process(COMMAND git -C ${SRC} status --porcelain --untracked-files=no
                OUTPUT_VARIABLE dirty OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
if(dirty)
  set(modified "true")
else()
  set(modified "false")
endif()
set(key "${rev}|${tag}|${modified}")
if(EXISTS ${OUT})
  file(STRINGS ${OUT} old REGEX "^// key: ")
  if(old STREQUAL "// key: ${key}")
    return()
  endif()
endif()
string(TIMESTAMP built "%Y-%m-%dT%H:%M:%SZ" UTC)
file(WRITE ${OUT} "// key: ${key}
#include \"version/stamps.hpp\"
namespace zg::version::stamp {
const std::string_view version = \"${tag}\";
const std::string_view commit = \"${rev}\";
const std::string_view built = \"${built}\";
const std::string_view revision = \"${rev}\";
const std::string_view modified = \"${modified}\";
}  // namespace zg::version::stamp
")
