# CPack pre-build script for the macOS .zip: each format's folder of the
# staged tree (Library/Audio/...) becomes a folder at the archive's top, and
# INSTALL.txt says where each one's contents go, so that a user drags bundles
# into their folders and never copies a folder named Library (Finder's
# Replace would throw a whole Library away). One entry of
# CPACK_LT_MAC_ZIP_FOLDERS ("staged folder=archive folder") per format; the
# text comes from the same list.
if(NOT CPACK_GENERATOR STREQUAL "ZIP" OR NOT CPACK_LT_MAC_ZIP_FOLDERS)
  return()
endif()
set(top "${CPACK_TEMPORARY_INSTALL_DIRECTORY}")
set(finder "")
set(terminal "")
foreach(entry IN LISTS CPACK_LT_MAC_ZIP_FOLDERS)
  string(REGEX MATCH "^([^=]+)=(.+)$" _ "${entry}")
  set(staged "${CMAKE_MATCH_1}")
  set(folder "${CMAKE_MATCH_2}")
  if(NOT IS_DIRECTORY "${top}/${staged}")
    message(FATAL_ERROR "the macOS .zip: nothing staged in ${staged}")
  endif()
  file(RENAME "${top}/${staged}" "${top}/${folder}")
  file(GLOB items RELATIVE "${top}/${folder}" "${top}/${folder}/*")
  list(JOIN items ", " items)
  string(APPEND finder "  ${folder}/ (${items})\n      into ~/${staged}/\n")
  string(APPEND terminal "  ditto ${folder} ~/${staged}\n")
endforeach()
file(REMOVE_RECURSE "${top}/Library")
file(WRITE "${top}/INSTALL.txt"
"${CPACK_LT_PRODUCT_NAME} ${CPACK_PACKAGE_VERSION} for macOS (universal: Apple silicon and Intel)

Put what each folder of this archive holds into the folder of the same
name in your Library (in Finder: Go > Go to Folder..., type the folder,
then drag the items from this archive into it; make the folder if it is
missing):

${finder}
If a folder of that name is already there (presets of your own in
Velmorin, say), drag the items inside it instead of the folder itself, so
that nothing of yours is replaced.

Or in Terminal, in this folder (ditto makes each folder if needed and
copies into it, keeping everything else there):

${terminal}
For every user of the Mac, use /Library instead of ~/Library (with sudo).
Then let your host rescan its plug-ins.

The bundles are not notarized: a downloaded copy carries the quarantine
attribute, and hosts do not load it until it is removed, once per bundle:

  xattr -dr com.apple.quarantine ~/Library/Audio/Plug-Ins/Components/lanterfell_trem.component

(and likewise for the VST3, CLAP and LV2 bundles you copied). Logic Pro
and GarageBand find the Audio Unit in Components at their next start; if
Logic does not list it, use Logic Pro > Settings > Plug-in Manager, select
it and choose Reset & Rescan Selection.
")
