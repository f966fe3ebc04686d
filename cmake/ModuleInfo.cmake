# Writes a bundle's Contents/Resources/moduleinfo.json from the constants that
# the factory reports (src/factory.h), read at configure time; a change to the
# header reconfigures. What the factory decides in code rather than in named
# constants (flags, cardinality) is written here and held to the factory by the
# platforms tests.

# Reads `inline constexpr char <name>[] = "<text>";` from `header` into `out`.
function(_lt_moduleinfo_text header name out)
  file(STRINGS ${header} lines REGEX "constexpr char ${name}\\[\\] = \".*\";")
  list(LENGTH lines count)
  if(NOT count EQUAL 1)
    message(FATAL_ERROR "moduleinfo: ${name} not found once in ${header}")
  endif()
  string(REGEX MATCH "= \"(.*)\"" _ "${lines}")
  set(text "${CMAKE_MATCH_1}")
  if(text MATCHES "[\\\"]")
    message(FATAL_ERROR "moduleinfo: ${name} holds an escape, which this reader does not decode")
  endif()
  set(${out} "${text}" PARENT_SCOPE)
endfunction()

# Reads `<name> = vst::makeUid(0x..., 0x..., 0x..., 0x...)` as 32 hex digits.
function(_lt_moduleinfo_cid header name out)
  set(word "0x([0-9A-Fa-f]+)")
  file(STRINGS ${header} lines REGEX "${name} = vst::makeUid\\(${word}, ${word}, ${word}, ${word}\\)")
  list(LENGTH lines count)
  if(NOT count EQUAL 1)
    message(FATAL_ERROR "moduleinfo: ${name} not found once in ${header}")
  endif()
  string(REGEX MATCH "makeUid\\(${word}, ${word}, ${word}, ${word}\\)" _ "${lines}")
  set(cid "")
  foreach(i 1 2 3 4)
    string(LENGTH "${CMAKE_MATCH_${i}}" digits)
    if(NOT digits EQUAL 8)
      message(FATAL_ERROR "moduleinfo: ${name} word ${i} is not 8 hex digits")
    endif()
    string(APPEND cid "${CMAKE_MATCH_${i}}")
  endforeach()
  string(TOUPPER "${cid}" cid)
  set(${out} "${cid}" PARENT_SCOPE)
endfunction()

# "A|B" as the JSON array ["A", "B"]; an empty text as [].
function(_lt_moduleinfo_list text out)
  if(text STREQUAL "")
    set(${out} "[]" PARENT_SCOPE)
    return()
  endif()
  string(REPLACE "|" "\", \"" items "${text}")
  set(${out} "[\"${items}\"]" PARENT_SCOPE)
endfunction()

function(lanterfell_write_moduleinfo header module_name output)
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${header})
  foreach(name dataVendor dataUrl dataEmail dataProductName dataControllerName dataProductVersion
               dataSdkVersion dataProcessorCategory dataControllerCategory dataProcessorSubCategories)
    _lt_moduleinfo_text(${header} ${name} ${name})
  endforeach()
  _lt_moduleinfo_cid(${header} dataPluginCID processor_cid)
  _lt_moduleinfo_cid(${header} dataControllerCID controller_cid)
  _lt_moduleinfo_list("${dataProcessorSubCategories}" processor_subcategories)
  if(NOT dataProductVersion STREQUAL PROJECT_VERSION)
    message(FATAL_ERROR "moduleinfo: the factory reports version ${dataProductVersion}, "
                        "the project is ${PROJECT_VERSION}")
  endif()

  # Class vendors are empty: the factory names its vendor only in the factory
  # information. SDKVersion is the 8-bit text of getClassInfo2.
  set(json "{
  \"Name\": \"${module_name}\",
  \"Version\": \"${dataProductVersion}\",
  \"Factory Info\": {
    \"Vendor\": \"${dataVendor}\",
    \"URL\": \"${dataUrl}\",
    \"E-Mail\": \"${dataEmail}\",
    \"Flags\": {
      \"Unicode\": true,
      \"Classes Discardable\": false,
      \"Component Non Discardable\": false
    }
  },
  \"Classes\": [
    {
      \"CID\": \"${processor_cid}\",
      \"Category\": \"${dataProcessorCategory}\",
      \"Name\": \"${dataProductName}\",
      \"Vendor\": \"\",
      \"Version\": \"${dataProductVersion}\",
      \"SDKVersion\": \"${dataSdkVersion}\",
      \"Class Flags\": 1,
      \"Cardinality\": 2147483647,
      \"Sub Categories\": ${processor_subcategories}
    },
    {
      \"CID\": \"${controller_cid}\",
      \"Category\": \"${dataControllerCategory}\",
      \"Name\": \"${dataControllerName}\",
      \"Vendor\": \"\",
      \"Version\": \"${dataProductVersion}\",
      \"SDKVersion\": \"${dataSdkVersion}\",
      \"Class Flags\": 0,
      \"Cardinality\": 2147483647,
      \"Sub Categories\": []
    }
  ]
}
")
  # Rewritten only when it changes, so an unchanged file keeps its time stamp.
  file(WRITE ${output}.new "${json}")
  file(COPY_FILE ${output}.new ${output} ONLY_IF_DIFFERENT)
  file(REMOVE ${output}.new)
endfunction()
