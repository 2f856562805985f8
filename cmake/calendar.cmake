# Helpers shared by the project's CMake files.

# cal_sources(OUT RECURSIVE PATTERNS...): the files of this folder matching the patterns;
# with RECURSIVE true, of its subfolders too. Files in a folder named testing (test
# helpers) are left out.
function(cal_sources out recursive)
  list(TRANSFORM ARGN PREPEND ${CMAKE_CURRENT_SOURCE_DIR}/ OUTPUT_VARIABLE patterns)
  if(recursive)
    file(GLOB_RECURSE files CONFIGURE_DEPENDS ${patterns})
  else()
    file(GLOB files CONFIGURE_DEPENDS ${patterns})
  endif()
  set(kept)
  foreach(file IN LISTS files)
    # Tested on the path below this folder, whatever folders lie above it.
    file(RELATIVE_PATH relative ${CMAKE_CURRENT_SOURCE_DIR} ${file})
    if(NOT relative MATCHES "(^|/)testing/")
      list(APPEND kept ${file})
    endif()
  endforeach()
  set(${out} ${kept} PARENT_SCOPE)
endfunction()

# cal_library(NAME [RECURSIVE]): a static library of every .cpp/.S in this folder (with
# RECURSIVE, in its subfolders too) that is neither a test nor a test helper of a testing/
# folder.
function(cal_library name)
  cmake_parse_arguments(PARSE_ARGV 1 arg "RECURSIVE" "" "")
  cal_sources(sources "${arg_RECURSIVE}" *.cpp *.S)
  list(FILTER sources EXCLUDE REGEX "_test\\.cpp$")
  list(FILTER sources EXCLUDE REGEX "module_entry\\.cpp$")
  add_library(${name} STATIC ${sources})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
  target_compile_options(${name} PRIVATE $<$<COMPILE_LANGUAGE:CXX>:${CAL_WARNINGS}>)
endfunction()

# cal_tests(NAME [RECURSIVE] LIBS...): one GoogleTest executable of every *_test.cpp in this
# folder (with RECURSIVE, in its subfolders too), linked with LIBS.
function(cal_tests name)
  cmake_parse_arguments(PARSE_ARGV 1 arg "RECURSIVE" "" "")
  cal_sources(sources "${arg_RECURSIVE}" *_test.cpp)
  if(NOT sources)
    return()
  endif()
  add_executable(${name} ${sources})
  target_link_libraries(${name} PRIVATE ${arg_UNPARSED_ARGUMENTS} GTest::gtest GTest::gtest_main)
  target_compile_options(${name} PRIVATE ${CAL_WARNINGS})
  target_compile_definitions(${name} PRIVATE CAL_MODULE_DIR="${CAL_MODULE_DIR}"
                             CAL_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
  add_test(NAME ${name} COMMAND ${name})
endfunction()

# The twelve deliverables. Their names are reserved for the plug-in modules of the same
# name; modules/common/deliverables.h holds the same list (a test compares the two).
set(CAL_DELIVERABLES calendar_events cycle_position season_position season_total cycle_label
    three_value_guess two_value_fit nesting shift_name format_advice weekday_in_month name_check)

set(CAL_VERSION_SCRIPT ${PROJECT_SOURCE_DIR}/frame/module.map)

# cal_module(NAME SOURCES...): a plug-in module, NAME.so in the module folder,
# exporting only mcn_main and hxvercn1.
function(cal_module name)
  add_library(${name} MODULE ${ARGN} ${PROJECT_SOURCE_DIR}/frame/module_entry.cpp)
  set_target_properties(${name} PROPERTIES PREFIX "" LIBRARY_OUTPUT_DIRECTORY ${CAL_MODULE_DIR})
  target_link_libraries(${name} PRIVATE interval frame)
  target_compile_options(${name} PRIVATE ${CAL_WARNINGS})
  string(TIMESTAMP build_time "%s" UTC)
  target_compile_definitions(${name} PRIVATE CAL_BUILD_TIME=${build_time}u)
  target_link_options(${name} PRIVATE -Wl,--version-script=${CAL_VERSION_SCRIPT} -Wl,-Bsymbolic
                      -Wl,--exclude-libs,ALL)
  if(NOT CAL_SANITIZE AND NOT CAL_FUZZ)
    target_link_options(${name} PRIVATE -Wl,--no-undefined)
  endif()
  set_property(GLOBAL APPEND PROPERTY CAL_MODULES ${name})
endfunction()
