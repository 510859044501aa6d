# Run by cpack on the staged tree before it packs: what Debian asks of a package beyond the
# plain install. The manual page is compressed, the licence is the package's copyright file, and
# a changelog names the version packed. Compressed without names or times, so that the same
# tree packs to the same bytes.
set(usr ${CPACK_TEMPORARY_INSTALL_DIRECTORY}${CPACK_PACKAGING_INSTALL_PREFIX})
set(doc ${usr}/share/doc/${CPACK_PACKAGE_NAME})

function(gzip file)
  execute_process(COMMAND gzip -9nf ${file} RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "gzip ${file} failed: ${rc}")
  endif()
endfunction()

gzip(${usr}/share/man/man1/zarvo-golo.1)
file(RENAME ${doc}/LICENSE ${doc}/copyright)
string(TIMESTAMP date "%a, %d %b %Y %H:%M:%S +0000" UTC)
file(WRITE ${doc}/changelog "\
${CPACK_PACKAGE_NAME} (${CPACK_DEBIAN_PACKAGE_VERSION}) unstable; urgency=medium

  * Packaged from the source tree.

 -- ${CPACK_PACKAGE_CONTACT}  ${date}
")
gzip(${doc}/changelog)
