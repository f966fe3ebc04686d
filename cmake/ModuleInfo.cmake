# Writes a bundle's Contents/Resources/moduleinfo.json from the texts and class
# ids set next to project() in the top-level CMakeLists.txt, which the factory
# reports through the generated module_texts.h and product_texts.h. What the factory decides in
# code rather than in those texts (flags, cardinality) is written here and held
# to the factory by the platforms tests.

# "A|B" as the JSON array ["A", "B"]; an empty text as [].
function(_lt_moduleinfo_list text out)
  if(text STREQUAL "")
    set(${out} "[]" PARENT_SCOPE)
    return()
  endif()
  string(REPLACE "|" "\", \"" items "${text}")
  set(${out} "[\"${items}\"]" PARENT_SCOPE)
endfunction()

# Four words of eight hex digits as the 32-digit text form of an identifier.
function(_lt_moduleinfo_cid words out)
  list(LENGTH words count)
  if(NOT count EQUAL 4)
    message(FATAL_ERROR "moduleinfo: a class id is four words, not '${words}'")
  endif()
  set(cid "")
  foreach(word IN LISTS words)
    if(NOT word MATCHES "^[0-9A-Fa-f]+$")
      message(FATAL_ERROR "moduleinfo: class id word ${word} is not 8 hex digits")
    endif()
    string(LENGTH "${word}" digits)
    if(NOT digits EQUAL 8)
      message(FATAL_ERROR "moduleinfo: class id word ${word} is not 8 hex digits")
    endif()
    string(APPEND cid "${word}")
  endforeach()
  string(TOUPPER "${cid}" cid)
  set(${out} "${cid}" PARENT_SCOPE)
endfunction()

# The texts go into C++ and JSON literals unescaped, so they must not need it.
function(_lt_check_texts)
  foreach(name LT_VENDOR LT_URL LT_EMAIL LT_PRODUCT_NAME LT_CONTROLLER_NAME LT_STEREO_PRODUCT_NAME
               LT_STEREO_CONTROLLER_NAME LT_BUNDLE_IDENTIFIER
               LT_PROCESSOR_CATEGORY LT_CONTROLLER_CATEGORY LT_PROCESSOR_SUBCATEGORIES
               LT_SDK_VERSION LT_SDK_VERSION_8BIT LT_PRESETS_NAME LT_LICENSE_URI LT_AU_SUBTYPE LT_AU_MANUFACTURER
               LT_AU_NAME)
    if("${${name}}" MATCHES "[\\\"]")
      message(FATAL_ERROR "${name} holds a quote or backslash, which the generated files do not escape")
    endif()
  endforeach()
endfunction()

# A generated header of texts, at `output`, from its template.
function(lanterfell_write_texts template output)
  _lt_check_texts()
  configure_file(${template} ${output} @ONLY)
endfunction()

# The class names and ids of the VST 3 module `variant` (MONO or STEREO), as
# LT_MODULE_PROCESSOR_NAME, LT_MODULE_CONTROLLER_NAME, LT_MODULE_PROCESSOR_CID
# and LT_MODULE_CONTROLLER_CID in the caller's scope.
macro(_lt_module_classes variant)
  if("${variant}" STREQUAL "MONO")
    set(_lt_prefix "LT_")
  elseif("${variant}" STREQUAL "STEREO")
    set(_lt_prefix "LT_STEREO_")
  else()
    message(FATAL_ERROR "a VST 3 module is MONO or STEREO, not '${variant}'")
  endif()
  set(LT_MODULE_PROCESSOR_NAME "${${_lt_prefix}PRODUCT_NAME}")
  set(LT_MODULE_CONTROLLER_NAME "${${_lt_prefix}CONTROLLER_NAME}")
  set(LT_MODULE_PROCESSOR_CID ${${_lt_prefix}PROCESSOR_CID})
  set(LT_MODULE_CONTROLLER_CID ${${_lt_prefix}CONTROLLER_CID})
endmacro()

# The generated headers of the VST 3 module `variant`: its texts and class ids
# as module_texts.h in `dir`. A module other than the mono one also gets its
# own product_texts.h beside it, the shared texts with its own product name,
# which module_texts.h includes from its folder.
function(lanterfell_write_module_texts variant template dir)
  _lt_module_classes(${variant})
  foreach(class PROCESSOR CONTROLLER)
    _lt_moduleinfo_cid("${LT_MODULE_${class}_CID}" cid)
    list(TRANSFORM LT_MODULE_${class}_CID PREPEND "0x" OUTPUT_VARIABLE words)
    list(JOIN words ", " LT_MODULE_${class}_CID_WORDS)
  endforeach()
  lanterfell_write_texts(${template} ${dir}/module_texts.h)
  if(NOT variant STREQUAL "MONO")
    set(LT_PRODUCT_NAME "${LT_MODULE_PROCESSOR_NAME}")
    lanterfell_write_texts(${PROJECT_SOURCE_DIR}/src/core/product_texts.h.in ${dir}/product_texts.h)
  endif()
endfunction()

# The moduleinfo.json of the VST 3 module `variant` whose bundle is `module_name`.
function(lanterfell_write_moduleinfo variant module_name output)
  _lt_check_texts()
  _lt_module_classes(${variant})
  _lt_moduleinfo_cid("${LT_MODULE_PROCESSOR_CID}" processor_cid)
  _lt_moduleinfo_cid("${LT_MODULE_CONTROLLER_CID}" controller_cid)
  _lt_moduleinfo_list("${LT_PROCESSOR_SUBCATEGORIES}" processor_subcategories)

  # Class vendors are empty: the factory names its vendor only in the factory
  # information. Like the SDK's own module-info tool with a factory that has
  # IPluginFactory3, each class is described by its UTF-16 record, so
  # SDKVersion is that record's text, not getClassInfo2's.
  set(json "{
  \"Name\": \"${module_name}\",
  \"Version\": \"${PROJECT_VERSION}\",
  \"Factory Info\": {
    \"Vendor\": \"${LT_VENDOR}\",
    \"URL\": \"${LT_URL}\",
    \"E-Mail\": \"${LT_EMAIL}\",
    \"Flags\": {
      \"Unicode\": true,
      \"Classes Discardable\": false,
      \"Component Non Discardable\": false
    }
  },
  \"Classes\": [
    {
      \"CID\": \"${processor_cid}\",
      \"Category\": \"${LT_PROCESSOR_CATEGORY}\",
      \"Name\": \"${LT_MODULE_PROCESSOR_NAME}\",
      \"Vendor\": \"\",
      \"Version\": \"${PROJECT_VERSION}\",
      \"SDKVersion\": \"${LT_SDK_VERSION}\",
      \"Class Flags\": 1,
      \"Cardinality\": 2147483647,
      \"Sub Categories\": ${processor_subcategories}
    },
    {
      \"CID\": \"${controller_cid}\",
      \"Category\": \"${LT_CONTROLLER_CATEGORY}\",
      \"Name\": \"${LT_MODULE_CONTROLLER_NAME}\",
      \"Vendor\": \"\",
      \"Version\": \"${PROJECT_VERSION}\",
      \"SDKVersion\": \"${LT_SDK_VERSION}\",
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
