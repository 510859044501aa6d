# cmake -P: the Debian versions made from version lines are versions dpkg accepts, and they sort
# as the releases they stand for.
include(${CMAKE_CURRENT_LIST_DIR}/debian_version.cmake)

function(expect line want)
  zg_debian_version("${line}" got)
  execute_process(COMMAND dpkg --validate-version "${got}" RESULT_VARIABLE invalid ERROR_VARIABLE why)
  if(NOT got STREQUAL want OR invalid)
    message(SEND_ERROR "${line}: got ${got}, want ${want} ${why}")
  endif()
endfunction()
function(expect_below low high)
  execute_process(COMMAND dpkg --compare-versions "${low}" lt "${high}" RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0)
    message(SEND_ERROR "${low} does not sort below ${high}")
  endif()
endfunction()

expect("Zarvo Golo 1.0.3 (b2b07ec, built 2026-09-20T07:18:13Z)" "1.0.3")
expect("Zarvo Golo 1.0.3" "1.0.3")
expect("Zarvo Golo 1.1.0-rc.1 (b2b07ec)" "1.1.0~rc.1")
expect("Zarvo Golo devel (5dbbf68, built 2026-09-20T07:18:13Z)" "0~devel+5dbbf68")
expect("Zarvo Golo devel-dirty (5dbbf68, built 2026-09-20T07:18:13Z)" "0~devel~dirty+5dbbf68")
expect("Zarvo Golo unknown (built 2026-09-20T07:18:13Z)" "0~unknown")
expect("Zarvo Golo unknown" "0~unknown")

expect_below("1.1.0~rc.1" "1.1.0")
expect_below("0~devel+5dbbf68" "0.0.1")
expect_below("0~unknown" "0.0.1")
