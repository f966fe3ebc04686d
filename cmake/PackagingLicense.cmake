# CPack pre-build script: the license in the archives. The .tar.gz unpacks
# into a prefix such as /usr/local, so it holds LICENSE where documents go
# there (share/doc/<package>/), never at the top; the .zip files, which users
# open and copy from, at their top. The .deb carries the terms in its Debian
# copyright file alone, as Debian wants. Runs with
# CPACK_TEMPORARY_INSTALL_DIRECTORY set.
if(CPACK_GENERATOR STREQUAL "TGZ")
  file(COPY "${CPACK_LT_LICENSE}" DESTINATION "${CPACK_TEMPORARY_INSTALL_DIRECTORY}/share/doc/${CPACK_PACKAGE_NAME}")
elseif(CPACK_GENERATOR STREQUAL "ZIP")
  file(COPY "${CPACK_LT_LICENSE}" DESTINATION "${CPACK_TEMPORARY_INSTALL_DIRECTORY}")
endif()
