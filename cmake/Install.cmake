# Where `cmake --install` puts the plug-ins of each format and the presets.
#
# The system layout is relative to the install prefix, as distributions and
# package builders expect:
#   Linux    <prefix>/lib/vst3/                     <prefix>/share/vst3/presets/
#   macOS    <prefix>/Library/Audio/Plug-Ins/VST3/  <prefix>/Library/Audio/Presets/
#   Windows  <prefix>/Program Files/Common Files/VST3/  <prefix>/ProgramData/VST3 Presets/
# and for CLAP and LV2:
#   Linux    <prefix>/lib/clap/                     <prefix>/lib/lv2/
#   macOS    <prefix>/Library/Audio/Plug-Ins/CLAP/  <prefix>/Library/Audio/Plug-Ins/LV2/
#   Windows  <prefix>/Program Files/Common Files/CLAP/  <prefix>/Program Files/Common Files/LV2/
# and, on macOS only, the Audio Unit in <prefix>/Library/Audio/Plug-Ins/Components/.
# so `--prefix /usr` on Linux and `--prefix /` (or the drive root) elsewhere
# reach the folders hosts scan. Both folders are cache variables.
#
# The component `user` is not part of a plain install. `cmake --install build
# --component user` puts the same files into the user's own folders, read from
# the environment when the install runs, so no home directory is frozen into
# the cache:
#   Linux    ~/.vst3/                         ~/.vst3/presets/
#   macOS    ~/Library/Audio/Plug-Ins/VST3/   ~/Library/Audio/Presets/
#   Windows  %LOCALAPPDATA%/Programs/Common/VST3/   %APPDATA%/VST3 Presets/
# and for CLAP and LV2:
#   Linux    ~/.clap/                         ~/.lv2/
#   macOS    ~/Library/Audio/Plug-Ins/CLAP/   ~/Library/Audio/Plug-Ins/LV2/
#   Windows  %LOCALAPPDATA%/Programs/Common/CLAP/   %APPDATA%/LV2/
# and the Audio Unit in ~/Library/Audio/Plug-Ins/Components/.
# Preset files go one level further down, into <vendor>/<plug-in name>/.

# The user folders keep their environment references unexpanded: install()
# writes them into the install script, which reads them when it runs.
# The areas, in the order an installer offers them.
set(LT_INSTALL_AREAS VST3 CLAP LV2 PRESETS)
if(APPLE)
  set(LT_INSTALL_AREAS VST3 CLAP LV2 AU PRESETS)
endif()
if(WIN32)
  # The two Windows roots under the prefix; the installer maps them to the
  # machine's own folders (%COMMONPROGRAMFILES%, %PROGRAMDATA%).
  set(LT_WINDOWS_COMMON_FILES "Program Files/Common Files")
  set(LT_WINDOWS_PROGRAM_DATA "ProgramData")
  set(_lt_vst3_default "${LT_WINDOWS_COMMON_FILES}/VST3")
  set(_lt_presets_default "${LT_WINDOWS_PROGRAM_DATA}/VST3 Presets")
  set(LT_USER_VST3_DIR "\$ENV{LOCALAPPDATA}/Programs/Common/VST3")
  set(LT_USER_PRESETS_DIR "\$ENV{APPDATA}/VST3 Presets")
  set(_lt_clap_default "${LT_WINDOWS_COMMON_FILES}/CLAP")
  set(_lt_lv2_default "${LT_WINDOWS_COMMON_FILES}/LV2")
  set(LT_USER_CLAP_DIR "\$ENV{LOCALAPPDATA}/Programs/Common/CLAP")
  set(LT_USER_LV2_DIR "\$ENV{APPDATA}/LV2")
elseif(APPLE)
  set(_lt_vst3_default "Library/Audio/Plug-Ins/VST3")
  set(_lt_presets_default "Library/Audio/Presets")
  set(LT_USER_VST3_DIR "\$ENV{HOME}/Library/Audio/Plug-Ins/VST3")
  set(LT_USER_PRESETS_DIR "\$ENV{HOME}/Library/Audio/Presets")
  set(_lt_clap_default "Library/Audio/Plug-Ins/CLAP")
  set(_lt_lv2_default "Library/Audio/Plug-Ins/LV2")
  set(LT_USER_CLAP_DIR "\$ENV{HOME}/Library/Audio/Plug-Ins/CLAP")
  set(LT_USER_LV2_DIR "\$ENV{HOME}/Library/Audio/Plug-Ins/LV2")
  set(LT_USER_AU_DIR "\$ENV{HOME}/Library/Audio/Plug-Ins/Components")
else()
  set(_lt_vst3_default "lib/vst3")
  set(_lt_presets_default "share/vst3/presets")
  set(LT_USER_VST3_DIR "\$ENV{HOME}/.vst3")
  set(LT_USER_PRESETS_DIR "\$ENV{HOME}/.vst3/presets")
  set(_lt_clap_default "lib/clap")
  set(_lt_lv2_default "lib/lv2")
  set(LT_USER_CLAP_DIR "\$ENV{HOME}/.clap")
  set(LT_USER_LV2_DIR "\$ENV{HOME}/.lv2")
endif()

# On a Windows or macOS machine the folders hang off the drive or file-system
# root, so a plain `cmake --install build` starts there unless a prefix is
# given. Cross builds keep CMake's default and want `--prefix DIR`.
if(CMAKE_INSTALL_PREFIX_INITIALIZED_TO_DEFAULT AND
   ((WIN32 AND CMAKE_HOST_WIN32) OR (APPLE AND CMAKE_HOST_APPLE)))
  if(WIN32)
    set(_lt_root "$ENV{SystemDrive}/")
  else()
    set(_lt_root "/")
  endif()
  set(CMAKE_INSTALL_PREFIX "${_lt_root}" CACHE PATH "Install prefix" FORCE)
endif()

set(LT_INSTALL_VST3_DIR "${_lt_vst3_default}" CACHE STRING
    "VST 3 folder, relative to the install prefix (or absolute)")
set(LT_INSTALL_PRESETS_DIR "${_lt_presets_default}" CACHE STRING
    "VST 3 preset folder, relative to the install prefix (or absolute)")
set(LT_INSTALL_CLAP_DIR "${_lt_clap_default}" CACHE STRING
    "CLAP folder, relative to the install prefix (or absolute)")
set(LT_INSTALL_LV2_DIR "${_lt_lv2_default}" CACHE STRING
    "LV2 folder, relative to the install prefix (or absolute)")
if(APPLE)
  set(LT_INSTALL_AU_DIR "Library/Audio/Plug-Ins/Components" CACHE STRING
      "Audio Unit folder, relative to the install prefix (or absolute)")
endif()

# Installs `files` (build-time paths; generator expressions allowed) into
# `subdir` of a format's folder (`area` VST3, CLAP or LV2) or of the VST 3
# preset folder (`area` PRESETS): into the system layout as the component of
# the area's name in lower case (vst3, clap, lv2, presets; the global property
# LT_INSTALL_COMPONENTS lists those in use), and into the user's folder for the
# component `user`. `kind` is FILES (mode 644, shared objects included, as
# Debian wants them) or PROGRAMS (755: the macOS bundle executable).
function(lanterfell_install_files area subdir kind)
  set(files ${ARGN})
  if(area IN_LIST LT_INSTALL_AREAS)
    set(system_dir "${LT_INSTALL_${area}_DIR}")
    set(user_dir "${LT_USER_${area}_DIR}")
  else()
    message(FATAL_ERROR "lanterfell_install_files: area is VST3, CLAP, LV2 or PRESETS, not ${area}")
  endif()
  if(subdir)
    string(APPEND system_dir "/${subdir}")
    string(APPEND user_dir "/${subdir}")
  endif()
  if(kind STREQUAL "PROGRAMS")
    set(type PROGRAM)
  elseif(kind STREQUAL "FILES")
    set(type FILE)
  else()
    message(FATAL_ERROR "lanterfell_install_files: kind is FILES or PROGRAMS, not ${kind}")
  endif()
  # One component per area, so that an installer can offer each on its own.
  string(TOLOWER "${area}" component)
  install(${kind} ${files} DESTINATION "${system_dir}" COMPONENT ${component})
  set_property(GLOBAL APPEND PROPERTY LT_INSTALL_COMPONENTS ${component})
  set(quoted "")
  foreach(file IN LISTS files)
    string(APPEND quoted " \"${file}\"")
  endforeach()
  # file(INSTALL) adds DESTDIR itself. A folder that starts with an unset
  # variable would land at the root, so that stops the install instead.
  string(REGEX MATCH "ENV\\{([A-Z]+)\\}" _ "${user_dir}")
  set(env_name "${CMAKE_MATCH_1}")
  install(CODE "if(\"\$ENV{${env_name}}\" STREQUAL \"\")
  message(FATAL_ERROR \"the user install needs the environment variable ${env_name}, which is not set\")
endif()
file(INSTALL DESTINATION \"${user_dir}\" TYPE ${type} FILES${quoted})"
          COMPONENT user EXCLUDE_FROM_ALL)
endfunction()
