# The include rule of src/: every folder is one layer, and a file includes
# only its own layer and the layers below it. The platform layer, the engine,
# the parameter rules and the core name no plug-in format; each format folder
# is glue over those four and never includes another format.
#
# An include is resolved to a layer by where the file lives: a path under
# SRC (its first folder is the layer), a file beside the including one, or a
# header generated from a template somewhere under SRC (the template's
# folder). Nothing of src/ reaches outside it: an include whose path leads out
# of SRC (through "..") is a fault, and so is a quoted include that resolves
# to none of these, so nothing is let through by a name the rule does not know
# or by an include folder that points elsewhere.
#
# usage: cmake -DSRC=<src dir> -P check_layers.cmake
# Prints one line per fault, "<file>: includes <name> (<layer>)", and fails if
# there is any.
cmake_policy(VERSION 3.25)
if(NOT SRC)
  message(FATAL_ERROR "usage: cmake -DSRC=<src dir> -P check_layers.cmake")
endif()
cmake_path(ABSOLUTE_PATH SRC NORMALIZE)

set(formats vst3 clap lv2 au)
set(allowed_platform platform)
set(allowed_dsp dsp platform)
set(allowed_params params platform)
set(allowed_core core params dsp platform)
foreach(format IN LISTS formats)
  set(allowed_${format} ${format} core params dsp platform)
endforeach()
set(layers platform dsp params core ${formats})

file(GLOB_RECURSE templates RELATIVE ${SRC} ${SRC}/*.in)
file(GLOB_RECURSE sources RELATIVE ${SRC} ${SRC}/*.h ${SRC}/*.cpp ${SRC}/*.in)

set(faults "")
foreach(source IN LISTS sources)
  string(REGEX MATCH "^[^/]+" layer "${source}")
  if(NOT layer IN_LIST layers)
    string(APPEND faults "${source}: in no layer (${layer})\n")
    continue()
  endif()
  get_filename_component(here ${source} DIRECTORY)
  file(STRINGS ${SRC}/${source} lines REGEX "^[ \t]*#[ \t]*include[ \t]*[<\"]")
  foreach(line IN LISTS lines)
    string(REGEX MATCH "[<\"]([^>\"]+)[>\"]" _ "${line}")
    set(name "${CMAKE_MATCH_1}")
    string(REGEX MATCH "^[ \t]*#[ \t]*include[ \t]*\"" quoted "${line}")
    set(target "")
    set(escapes FALSE)
    foreach(path IN ITEMS "${SRC}/${name}" "${SRC}/${here}/${name}")
      cmake_path(NORMAL_PATH path)
      cmake_path(IS_PREFIX SRC "${path}" NORMALIZE inside)
      if(NOT inside AND EXISTS "${path}")
        set(escapes TRUE)
      endif()
    endforeach()
    if(escapes)
      string(APPEND faults "${source}: includes ${name} (outside src)\n")
      continue()
    endif()
    if(EXISTS ${SRC}/${name} AND NOT IS_DIRECTORY ${SRC}/${name})
      string(REGEX MATCH "^[^/]+" target "${name}")
    elseif(quoted AND EXISTS ${SRC}/${here}/${name})
      set(target ${layer})
    elseif(quoted)
      foreach(template IN LISTS templates)
        get_filename_component(generated ${template} NAME_WLE)
        if(generated STREQUAL name)
          string(REGEX MATCH "^[^/]+" target "${template}")
        endif()
      endforeach()
      if(NOT target)
        string(APPEND faults "${source}: includes ${name} (found nowhere)\n")
        continue()
      endif()
    else()
      continue()  # a system header
    endif()
    if(NOT target IN_LIST allowed_${layer})
      string(APPEND faults "${source}: includes ${name} (${target})\n")
    endif()
  endforeach()
endforeach()

if(faults)
  message("${faults}")
  message(FATAL_ERROR "the include rule of the layers is broken")
endif()
message("include rule holds")
