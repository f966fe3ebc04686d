# CPack pre-build script for the NSIS generator: writes the installer's
# sections and the uninstaller's removal code from the staged install tree
# (one folder per component, each holding the system layout under the prefix),
# so that the installer holds exactly what `cmake --install` installs. Each
# root of the layout (CPACK_LT_NSIS_ROOTS, "staged root=NSIS folder") maps to
# the machine's own folder. Sets for the template:
#   CPACK_LT_NSIS_SECTIONS      one section per component, a File per file,
#                               each write checked
#   CPACK_LT_NSIS_DESCRIPTIONS  the components page's descriptions
#   CPACK_LT_NSIS_COMPONENTS    the component names, comma-separated
#   CPACK_LT_NSIS_FOREACH       a macro calling its argument for each component
#   CPACK_LT_NSIS_REMOVE        LT_REMOVE_<component> macros: our files, then
#                               the folders they leave empty below the format
#                               folders (never a format folder or VST3 Presets,
#                               which other vendors share); and LT_FOREACH_FILE,
#                               a macro calling its argument for each file;
#                               and LT_FOREACH_TOP, calling it with the folder,
#                               name and a number of each of our entries in a
#                               format folder (a bundle, the CLAP file, the
#                               vendor's preset folder), for the backup
if(NOT CPACK_GENERATOR STREQUAL "NSIS")
  return()
endif()
set(top "${CPACK_TEMPORARY_INSTALL_DIRECTORY}")

# "$" starts an NSIS variable: a literal one is "$$".
function(nsis_text out text)
  string(REPLACE "$" "$$" text "${text}")
  set(${out} "${text}" PARENT_SCOPE)
endfunction()
# A path on the machine: the NSIS folder (its "$" kept), then the escaped
# rest, with backslashes.
function(nsis_path out path)
  string(REGEX MATCH "^([$][A-Z0-9]+)(.*)$" _ "${path}")
  nsis_text(rest "${CMAKE_MATCH_2}")
  string(REPLACE "/" "\\" rest "${rest}")
  set(${out} "${CMAKE_MATCH_1}${rest}" PARENT_SCOPE)
endfunction()

set(sections "")
set(descriptions "")
set(names "")
set(foreach_macro "!macro LT_FOREACH_COMPONENT MACRO\n")
set(remove "")
set(every_file "!macro LT_FOREACH_FILE MACRO\n")
set(tops "")
foreach(component IN LISTS CPACK_COMPONENTS_ALL)
  string(TOUPPER "${component}" upper)
  set(display "${CPACK_COMPONENT_${upper}_DISPLAY_NAME}")
  if(display STREQUAL "")
    message(FATAL_ERROR "the component ${component} has no CPACK_COMPONENT_${upper}_DISPLAY_NAME for the installer")
  endif()
  file(GLOB_RECURSE files LIST_DIRECTORIES false RELATIVE "${top}/${component}" "${top}/${component}/*")
  if(NOT files)
    message(FATAL_ERROR "the component ${component} installs no file into ${top}/${component}")
  endif()
  list(SORT files)
  string(APPEND sections "Section \"${display}\" lt_${component}\n  ClearErrors\n")
  set(deletes "")
  set(folders "")
  set(out_dir "")
  foreach(file IN LISTS files)
    set(target "")
    foreach(root IN LISTS CPACK_LT_NSIS_ROOTS)
      string(REGEX MATCH "^([^=]+)=(.+)$" _ "${root}")
      set(staged "${CMAKE_MATCH_1}")
      set(machine "${CMAKE_MATCH_2}")
      string(LENGTH "${staged}/" length)
      string(SUBSTRING "${file}" 0 ${length} head)
      if(head STREQUAL "${staged}/")
        string(SUBSTRING "${file}" ${length} -1 rest)
        set(target "${machine}/${rest}")
        # Our entry in the format folder: its first two parts.
        string(REGEX MATCH "^[^/]+/[^/]+" top_entry "${rest}")
        list(APPEND tops "${machine}/${top_entry}")
        # Every folder between the format folder and the file, for the
        # removal; the format folder itself is shared.
        get_filename_component(folder "${rest}" DIRECTORY)
        while(folder MATCHES "/")
          list(APPEND folders "${machine}/${folder}")
          get_filename_component(folder "${folder}" DIRECTORY)
        endwhile()
        break()
      endif()
    endforeach()
    if(target STREQUAL "")
      message(FATAL_ERROR "${component}: ${file} lies under none of the installer's roots (${CPACK_LT_NSIS_ROOTS})")
    endif()
    get_filename_component(dir "${target}" DIRECTORY)
    nsis_path(dir "${dir}")
    nsis_path(target "${target}")
    if(NOT dir STREQUAL out_dir)
      string(APPEND sections "  SetOutPath \"${dir}\"\n")
      set(out_dir "${dir}")
    endif()
    nsis_text(source "${top}/${component}/${file}")
    string(APPEND sections "  File \"${source}\"\n  !insertmacro CHECK_WRITTEN \"${target}\"\n")
    string(APPEND deletes "  Delete /REBOOTOK \"${target}\"\n")
    string(APPEND every_file "  !insertmacro \${MACRO} \"${target}\"\n")
  endforeach()
  string(APPEND sections "SectionEnd\n")
  # Deepest folders first; RMDir without /r leaves any folder that is not empty.
  list(REMOVE_DUPLICATES folders)
  set(by_depth "")
  foreach(folder IN LISTS folders)
    string(REGEX MATCHALL "/" parts "${folder}")
    list(LENGTH parts depth)
    math(EXPR key "1000 - ${depth}")
    list(APPEND by_depth "${key}|${folder}")
  endforeach()
  list(SORT by_depth)
  string(APPEND remove "!macro LT_REMOVE_${component}\n${deletes}")
  foreach(entry IN LISTS by_depth)
    string(REGEX REPLACE "^[0-9]+\\|" "" folder "${entry}")
    nsis_path(folder "${folder}")
    string(APPEND remove "  !insertmacro LT_RMDIR \"${folder}\"\n")
  endforeach()
  string(APPEND remove "!macroend\n")
  nsis_text(description "${CPACK_COMPONENT_${upper}_DESCRIPTION}")
  string(APPEND descriptions "  !insertmacro MUI_DESCRIPTION_TEXT \${lt_${component}} \"${description}\"\n")
  string(APPEND foreach_macro "  !insertmacro \${MACRO} ${component}\n")
  list(APPEND names "${component}")
endforeach()
string(APPEND foreach_macro "!macroend\n")
string(APPEND every_file "!macroend\n")
list(REMOVE_DUPLICATES tops)
string(APPEND every_file "!macro LT_FOREACH_TOP MACRO\n")
set(index 0)
foreach(entry IN LISTS tops)
  get_filename_component(parent "${entry}" DIRECTORY)
  get_filename_component(entry_name "${entry}" NAME)
  nsis_path(parent "${parent}")
  nsis_text(entry_name "${entry_name}")
  string(APPEND every_file "  !insertmacro \${MACRO} \"${parent}\" \"${entry_name}\" ${index}\n")
  math(EXPR index "${index} + 1")
endforeach()
string(APPEND every_file "!macroend\n")
string(REPLACE ";" "," names "${names}")

set(CPACK_LT_NSIS_SECTIONS "${sections}")
set(CPACK_LT_NSIS_DESCRIPTIONS "${descriptions}")
set(CPACK_LT_NSIS_COMPONENTS "${names}")
set(CPACK_LT_NSIS_FOREACH "${foreach_macro}")
set(CPACK_LT_NSIS_REMOVE "${every_file}${remove}")
