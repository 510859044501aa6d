# Read by cpack before it packs: the package's version comes from the program it packs, so the
# package and `zarvo-golo -version` always tell the same version.
include(${CMAKE_CURRENT_LIST_DIR}/debian_version.cmake)
execute_process(COMMAND ${CPACK_ZG_PROGRAM} -version OUTPUT_VARIABLE line
                OUTPUT_STRIP_TRAILING_WHITESPACE RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "${CPACK_ZG_PROGRAM} -version failed: ${rc}")
endif()
zg_debian_version("${line}" CPACK_PACKAGE_VERSION)
set(CPACK_DEBIAN_PACKAGE_VERSION ${CPACK_PACKAGE_VERSION})
