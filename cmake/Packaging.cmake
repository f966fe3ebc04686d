# Release packages with CPack, made from what `cmake --install` installs (the
# component `bundle`: the bundle and the factory presets), never the user
# component:
#   Linux    lanterfell-trem-<version>-linux-<arch>.tar.gz  lib/vst3/... share/vst3/presets/...
#            lanterfell-trem_<version>-1_<arch>.deb         the same under /usr, with the Debian
#                                                            copyright and changelog
#   Windows  lanterfell-trem-<version>-windows-x86_64.zip   Program Files/Common Files/VST3/...
#            (the MinGW build)                              ProgramData/VST3 Presets/...
#   macOS    lanterfell-trem-<version>-macos-universal.zip  Library/Audio/Plug-Ins/VST3/...
#            (the universal build)                          Library/Audio/Presets/...
# Run `cpack` in the build folder, or packaging/make-packages.sh for all four.
# The packages land in <build>/packages/.

set(LT_DEB_PACKAGE "lanterfell-trem")
set(LT_DEB_VERSION "${PROJECT_VERSION}-1")
set(LT_DEB_MAINTAINER "${LT_VENDOR} <${LT_EMAIL}>")

set(CPACK_PACKAGE_NAME "${LT_DEB_PACKAGE}")
set(CPACK_PACKAGE_VENDOR "${LT_VENDOR}")
set(CPACK_PACKAGE_VERSION "${PROJECT_VERSION}")
set(CPACK_PACKAGE_CONTACT "${LT_DEB_MAINTAINER}")
set(CPACK_PACKAGE_HOMEPAGE_URL "${LT_URL}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "tremolo effect as a VST 3 and CLAP plug-in")
set(CPACK_PACKAGE_DESCRIPTION
  "${LT_PRODUCT_NAME} modulates the level of a signal with a\n"
  "low-frequency sine: Rate from 0.01 to 20 Hz, Amount from 0 to 100 %.\n"
  "This package holds the VST 3 bundles (mono and stereo), which every VST 3\n"
  "host finds in /usr/lib/vst3, factory presets in the VST 3 preset folders,\n"
  "and the CLAP plug-ins (mono and stereo) in /usr/lib/clap.")
string(REPLACE ";" "" CPACK_PACKAGE_DESCRIPTION "${CPACK_PACKAGE_DESCRIPTION}")
set(CPACK_PACKAGE_DIRECTORY "${CMAKE_BINARY_DIR}/packages")
# The install rules copy the built module as it is; it is stripped in the
# staged tree instead (CPACK_STRIP_FILES only reaches install(TARGETS)).
set(CPACK_LT_STRIP "${CMAKE_STRIP}")
set(CPACK_PRE_BUILD_SCRIPTS "${CMAKE_CURRENT_LIST_DIR}/PackagingStrip.cmake" "${CMAKE_CURRENT_LIST_DIR}/PackagingDebian.cmake")
set(CPACK_VERBATIM_VARIABLES ON)

if(WIN32)
  set(CPACK_GENERATOR ZIP)
  set(CPACK_PACKAGE_FILE_NAME "${LT_DEB_PACKAGE}-${PROJECT_VERSION}-windows-x86_64")
elseif(APPLE)
  # Laid out for /Library. Stripping would void the arm64 slices' code
  # signatures, which macOS checks before it loads them; the Release build
  # carries no debugging information anyway.
  set(CPACK_GENERATOR ZIP)
  set(CPACK_PACKAGE_FILE_NAME "${LT_DEB_PACKAGE}-${PROJECT_VERSION}-macos-universal")
  set(CPACK_LT_STRIP "")
else()
  set(CPACK_GENERATOR TGZ DEB)
  set(CPACK_PACKAGE_FILE_NAME "${LT_DEB_PACKAGE}-${PROJECT_VERSION}-linux-${CMAKE_SYSTEM_PROCESSOR}")

  # Debian: one package of the bundle and the Debian documents, under /usr.
  set(CPACK_DEB_COMPONENT_INSTALL ON)
  set(CPACK_COMPONENTS_GROUPING ALL_COMPONENTS_IN_ONE)
  set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
  set(CPACK_DEBIAN_PACKAGE_NAME "${LT_DEB_PACKAGE}")
  set(CPACK_DEBIAN_PACKAGE_RELEASE 1)
  set(CPACK_DEBIAN_PACKAGE_SECTION sound)
  set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
  # dpkg-shlibdeps runs in the pre-build script (PackagingDebian.cmake) rather
  # than through CPack's own switch: with it, CPack also writes postinst and
  # postrm scripts that call ldconfig for the CLAP file in /usr/lib/clap,
  # although no library lands on the linker's path.
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS OFF)
  set(CPACK_LT_SHLIBDEPS ON)
  set(CPACK_DEBIAN_COMPRESSION_TYPE xz)

  # Debian wants the copyright file and a compressed changelog in
  # /usr/share/doc/<package>/, only in the .deb.
  set(doc_dir "${CMAKE_BINARY_DIR}/debian-doc")
  configure_file(${PROJECT_SOURCE_DIR}/packaging/debian/changelog.in ${doc_dir}/changelog.Debian @ONLY)
  find_program(LT_GZIP gzip REQUIRED)
  add_custom_command(OUTPUT ${doc_dir}/changelog.Debian.gz
    COMMAND ${LT_GZIP} -9 -n -c ${doc_dir}/changelog.Debian > ${doc_dir}/changelog.Debian.gz
    DEPENDS ${doc_dir}/changelog.Debian
    COMMENT "Compressing the Debian changelog")
  add_custom_target(debian_doc ALL DEPENDS ${doc_dir}/changelog.Debian.gz)
  install(FILES ${PROJECT_SOURCE_DIR}/packaging/debian/copyright ${doc_dir}/changelog.Debian.gz
          DESTINATION share/doc/${LT_DEB_PACKAGE} COMPONENT debian EXCLUDE_FROM_ALL)
  set(CPACK_COMPONENTS_ALL bundle debian)
  # Archives hold the bundle component only.
  set(CPACK_ARCHIVE_COMPONENT_INSTALL OFF)
endif()

include(CPack)
