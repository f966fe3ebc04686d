# CPack pre-build script: the license at the top of the archives (.tar.gz,
# .zip). The .deb carries the terms in its Debian copyright file alone, as
# Debian wants. Runs with CPACK_TEMPORARY_INSTALL_DIRECTORY set.
if(CPACK_GENERATOR MATCHES "^(TGZ|ZIP)$")
  file(COPY "${CPACK_LT_LICENSE}" DESTINATION "${CPACK_TEMPORARY_INSTALL_DIRECTORY}")
endif()
