# Release packages with CPack, made from what `cmake --install` installs (the
# components vst3, clap, lv2 and presets), never the user component:
#   Linux    lanterfell-trem-<version>-linux-<arch>.tar.gz  lib/vst3/... share/vst3/presets/...
#                                                            share/doc/lanterfell-trem/LICENSE
#   Windows  lanterfell-trem-<version>-windows-x86_64.zip   Program Files/Common Files/VST3/...
#            (the MinGW build)                              ProgramData/VST3 Presets/...
#            lanterfell-trem-<version>-windows-x86_64-setup.exe  the same, as an installer
#                                                            (NSIS) with one component per area
#   macOS    lanterfell-trem-<version>-macos-universal.zip  VST3/... CLAP/... LV2/... Components/... Presets/...
#            (the universal build)                          INSTALL.txt: where each goes
# The .zip files hold LICENSE at their top.
# The Linux .deb is not CPack's: it is built from debian/ with dpkg-buildpackage.
# Run `cpack` in the build folder, or packaging/make-packages.sh for these and the .deb.
# The packages land in <build>/packages/.

set(LT_DEB_PACKAGE "lanterfell-trem")
set(LT_DEB_MAINTAINER "${LT_VENDOR} <${LT_EMAIL}>")

set(CPACK_PACKAGE_NAME "${LT_DEB_PACKAGE}")
set(CPACK_PACKAGE_VENDOR "${LT_VENDOR}")
set(CPACK_PACKAGE_VERSION "${PROJECT_VERSION}")
set(CPACK_PACKAGE_CONTACT "${LT_DEB_MAINTAINER}")
set(CPACK_PACKAGE_HOMEPAGE_URL "${LT_URL}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "tremolo effect as VST 3, CLAP and LV2 plug-ins")
set(CPACK_PACKAGE_DIRECTORY "${CMAKE_BINARY_DIR}/packages")
# The install rules copy the built module as it is; it is stripped in the
# staged tree instead (CPACK_STRIP_FILES only reaches install(TARGETS)).
set(CPACK_LT_STRIP "${CMAKE_STRIP}")
set(CPACK_LT_LICENSE "${PROJECT_SOURCE_DIR}/LICENSE")
set(CPACK_PRE_BUILD_SCRIPTS "${CMAKE_CURRENT_LIST_DIR}/PackagingStrip.cmake"
                            "${CMAKE_CURRENT_LIST_DIR}/PackagingLicense.cmake")
if(WIN32)
  list(APPEND CPACK_PRE_BUILD_SCRIPTS "${PROJECT_SOURCE_DIR}/packaging/windows/NsisSections.cmake")
endif()
set(CPACK_VERBATIM_VARIABLES ON)

# The install components in use (one per area), in the areas' order.
get_property(lt_used GLOBAL PROPERTY LT_INSTALL_COMPONENTS)
set(LT_COMPONENTS "")
foreach(area IN LISTS LT_INSTALL_AREAS)
  string(TOLOWER "${area}" component)
  if(component IN_LIST lt_used)
    list(APPEND LT_COMPONENTS ${component})
  endif()
endforeach()

if(WIN32)
  set(CPACK_GENERATOR ZIP NSIS)
  set(CPACK_PACKAGE_FILE_NAME "${LT_DEB_PACKAGE}-${PROJECT_VERSION}-windows-x86_64")
  set(CPACK_COMPONENTS_ALL ${LT_COMPONENTS})
  # The .zip holds every component in one tree; the installer offers each.
  set(CPACK_ARCHIVE_COMPONENT_INSTALL OFF)

  # The installer: a 64-bit NSIS program made with makensis on any host, from
  # the project's template (packaging/windows/NSIS.template.in), whose install
  # and uninstall code NsisSections.cmake writes from the staged install tree.
  # Found on the PATH when cpack runs; without it cpack names it and stops
  # (Debian: nsis, which scripts/deps.sh packages installs).
  set(CPACK_NSIS_EXECUTABLE makensis)
  set(CPACK_MODULE_PATH "${PROJECT_SOURCE_DIR}/packaging/windows")
  set(CPACK_PROJECT_CONFIG_FILE "${PROJECT_SOURCE_DIR}/packaging/windows/cpack-generators.cmake")
  set(CPACK_NSIS_DISPLAY_NAME "${LT_PRODUCT_NAME}")
  set(CPACK_NSIS_PACKAGE_NAME "${LT_PRODUCT_NAME}")
  set(CPACK_NSIS_URL_INFO_ABOUT "${LT_URL}")
  set(CPACK_NSIS_CONTACT "${LT_EMAIL}")
  # One Add/Remove Programs entry whatever the version, so that a newer
  # version replaces an older one.
  set(CPACK_PACKAGE_INSTALL_REGISTRY_KEY "${LT_BUNDLE_IDENTIFIER}")
  # Windows wants four numbers in the installer's version resource.
  set(version4 "${PROJECT_VERSION_MAJOR}")
  foreach(part MINOR PATCH TWEAK)
    if("${PROJECT_VERSION_${part}}" STREQUAL "")
      string(APPEND version4 ".0")
    else()
      string(APPEND version4 ".${PROJECT_VERSION_${part}}")
    endif()
  endforeach()
  set(CPACK_LT_NSIS_VERSION4 "${version4}")
  # The licence page shows the MIT terms; the page's text box wants CRLF.
  configure_file(${PROJECT_SOURCE_DIR}/LICENSE ${CMAKE_BINARY_DIR}/packaging/LICENSE.txt @ONLY NEWLINE_STYLE CRLF)
  set(CPACK_RESOURCE_FILE_LICENSE "${CMAKE_BINARY_DIR}/packaging/LICENSE.txt")
  # Where each root of the staged tree goes on the machine ($APPDATA is
  # %PROGRAMDATA% in the installer's all-users context).
  set(CPACK_LT_NSIS_ROOTS "${LT_WINDOWS_COMMON_FILES}=$COMMONFILES64" "${LT_WINDOWS_PROGRAM_DATA}=$APPDATA")
  set(CPACK_LT_NSIS_ROOT_NAMES "${LT_WINDOWS_COMMON_FILES}=%COMMONPROGRAMFILES%" "${LT_WINDOWS_PROGRAM_DATA}=%PROGRAMDATA%")
  # What the components page shows for each area's component.
  set(CPACK_COMPONENT_VST3_DISPLAY_NAME "VST 3 plug-ins")
  set(CPACK_COMPONENT_VST3_DESCRIPTION "The VST 3 plug-ins (mono and stereo), into the VST 3 folder every VST 3 host scans")
  set(CPACK_COMPONENT_CLAP_DISPLAY_NAME "CLAP plug-ins")
  set(CPACK_COMPONENT_CLAP_DESCRIPTION "The CLAP plug-ins (mono and stereo), into the CLAP folder CLAP hosts scan")
  set(CPACK_COMPONENT_LV2_DISPLAY_NAME "LV2 plug-ins")
  set(CPACK_COMPONENT_LV2_DESCRIPTION "The LV2 plug-ins (mono and stereo) and their presets, into the LV2 folder LV2 hosts scan")
  set(CPACK_COMPONENT_PRESETS_DISPLAY_NAME "VST 3 factory presets")
  set(CPACK_COMPONENT_PRESETS_DESCRIPTION "The factory presets of the VST 3 plug-ins, into the shared VST 3 preset folder")
elseif(APPLE)
  # Laid out for dragging each format's bundles into its folder. Stripping would void the arm64 slices' code
  # signatures, which macOS checks before it loads them; the Release build
  # carries no debugging information anyway.
  set(CPACK_GENERATOR ZIP)
  set(CPACK_PACKAGE_FILE_NAME "${LT_DEB_PACKAGE}-${PROJECT_VERSION}-macos-universal")
  set(CPACK_LT_STRIP "")
  # The .zip's top folders, one per format, and where their contents go
  # (cmake/PackagingMacZip.cmake): "staged folder=folder in the archive".
  set(CPACK_LT_MAC_ZIP_FOLDERS
    "Library/Audio/Plug-Ins/VST3=VST3"
    "Library/Audio/Plug-Ins/CLAP=CLAP"
    "Library/Audio/Plug-Ins/LV2=LV2"
    "Library/Audio/Plug-Ins/Components=Components"
    "Library/Audio/Presets=Presets")
  set(CPACK_LT_PRODUCT_NAME "${LT_PRODUCT_NAME}")
  list(APPEND CPACK_PRE_BUILD_SCRIPTS "${CMAKE_CURRENT_LIST_DIR}/PackagingMacZip.cmake")
else()
  set(CPACK_GENERATOR TGZ)
  set(CPACK_PACKAGE_FILE_NAME "${LT_DEB_PACKAGE}-${PROJECT_VERSION}-linux-${CMAKE_SYSTEM_PROCESSOR}")
  set(CPACK_COMPONENTS_ALL ${LT_COMPONENTS})
  set(CPACK_ARCHIVE_COMPONENT_INSTALL OFF)
endif()

include(CPack)
