# The exit codes of a program built with skip_main.cpp: 77 when tests were skipped and the
# others passed, 0 when every test ran and passed, 1 when one failed, skips or not.
function(expect code)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE got OUTPUT_QUIET ERROR_QUIET)
  if(NOT got EQUAL code)
    message(FATAL_ERROR "${ARGN}: exit code ${got}, expected ${code}")
  endif()
endfunction()
expect(77 ${PROBE})
expect(0 ${PROBE} --gtest_filter=Probe.Passes)
expect(1 ${CMAKE_COMMAND} -E env ZG_SKIP_PROBE_FAILS=1 ${PROBE})
