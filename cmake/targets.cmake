# How the project declares its targets. A target is a folder: it takes every .cpp file below it, except main.cpp,
# the other system's back end (windows/ or posix/) and sub-folders that have a CMakeLists.txt of their own.

include(GoogleTest)

add_library(sl2_options INTERFACE)
target_include_directories(sl2_options INTERFACE "${PROJECT_SOURCE_DIR}" "${SL2_GENERATED_DIR}")
target_compile_options(sl2_options INTERFACE ${SL2_WARNINGS})

function(sl2_folder_sources result)
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS RELATIVE "${CMAKE_CURRENT_SOURCE_DIR}" *.cpp)
  file(GLOB_RECURSE nested RELATIVE "${CMAKE_CURRENT_SOURCE_DIR}" */CMakeLists.txt)
  list(TRANSFORM nested REPLACE "^(.*)CMakeLists.txt$" "^\\1")
  if(WIN32)
    set(other_system "(^|/)posix/")
  else()
    set(other_system "(^|/)windows/")
  endif()
  foreach(pattern IN LISTS nested other_system ITEMS "(^|/)main\\.cpp$")
    list(FILTER sources EXCLUDE REGEX "${pattern}")
  endforeach()
  set(${result} ${sources} PARENT_SCOPE)
endfunction()

# sl2_library(NAME [WHOLE] [PUBLIC libraries...] [PRIVATE libraries...])
# WHOLE links every object into the program, for code that registers itself from static initialisers.
function(sl2_library name)
  cmake_parse_arguments(arg "WHOLE" "" "PUBLIC;PRIVATE" ${ARGN})
  sl2_folder_sources(sources)
  if(NOT sources)
    file(CONFIGURE OUTPUT "${SL2_GENERATED_DIR}/empty.cpp" CONTENT "")
    set(sources "${SL2_GENERATED_DIR}/empty.cpp")
  endif()
  add_library(${name} STATIC ${sources})
  target_link_libraries(${name} PUBLIC sl2_options ${arg_PUBLIC} PRIVATE ${arg_PRIVATE})
  if(IS_DIRECTORY "${CMAKE_CURRENT_SOURCE_DIR}/include")
    target_include_directories(${name} PUBLIC include)
  endif()
  if(arg_WHOLE)
    set_property(TARGET ${name} PROPERTY INTERFACE_LINK_LIBRARIES_DIRECT "$<TARGET_OBJECTS:${name}>")
  endif()
endfunction()

# sl2_program(NAME FILE_NAME sources... LINK libraries...): a windowed program of the installation.
function(sl2_program name file_name)
  cmake_parse_arguments(arg "" "" "LINK" ${ARGN})
  add_executable(${name} WIN32 ${arg_UNPARSED_ARGUMENTS})
  target_link_libraries(${name} PRIVATE sl2_options ${arg_LINK})
  set_target_properties(${name} PROPERTIES OUTPUT_NAME "${file_name}" RUNTIME_OUTPUT_DIRECTORY "${SL2_INSTALL_DIR}")
endfunction()

# sl2_embed(TARGET HEADER NAMESPACE files...): the files' bytes as std::string_view constants, declared in HEADER and
# named after the files (full_screen.vert is NAMESPACE::kFullScreenVert). Each view is followed by a NUL.
function(sl2_embed target header namespace)
  set(declarations "")
  foreach(file IN LISTS ARGN)
    cmake_path(ABSOLUTE_PATH file)
    cmake_path(GET file FILENAME file_name)
    string(REGEX MATCHALL "[A-Za-z0-9]+" words "${file_name}")
    set(constant k)
    foreach(word IN LISTS words)
      string(SUBSTRING ${word} 0 1 initial)
      string(SUBSTRING ${word} 1 -1 rest)
      string(TOUPPER ${initial} initial)
      string(APPEND constant ${initial}${rest})
    endforeach()
    string(APPEND declarations "extern const std::string_view ${constant};\n")
    set(source "${CMAKE_CURRENT_BINARY_DIR}/embedded/${constant}.cpp")
    add_custom_command(OUTPUT "${source}" DEPENDS "${file}" "${PROJECT_SOURCE_DIR}/cmake/embed.cmake" VERBATIM
      COMMAND ${CMAKE_COMMAND} "-DINPUT=${file}" "-DOUTPUT=${source}" "-DNAMESPACE=${namespace}" "-DCONSTANT=${constant}"
              -P "${PROJECT_SOURCE_DIR}/cmake/embed.cmake")
    target_sources(${target} PRIVATE "${source}")
  endforeach()
  file(CONFIGURE OUTPUT "${SL2_GENERATED_DIR}/${header}"
    CONTENT "#pragma once\n#include <string_view>\nnamespace ${namespace} {\n${declarations}}\n")
endfunction()

add_custom_target(threaded_tests)

# The Vulkan loader unloads the drivers and layers when an instance goes, so a leak report at exit could name none of
# their frames. The drivers and the implicit layers, loaded before the program (the sanitizer's runtime first, as it
# must be), stay to the end, and tests/support/leaks.supp names them; the game programs that journeys start inherit
# them. The validation layer exports the Vulkan functions themselves, so tests/support/gpu keeps it open instead.
set(sl2_gpu_preload "")
if(SL2_SANITIZE MATCHES "address" AND NOT WIN32)
  execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-file-name=libasan.so
                  OUTPUT_VARIABLE sl2_asan_runtime OUTPUT_STRIP_TRAILING_WHITESPACE)
  file(GLOB manifests /usr/share/vulkan/icd.d/*.json /usr/share/vulkan/implicit_layer.d/*.json)
  set(sl2_gpu_preload ${sl2_asan_runtime})
  foreach(manifest IN LISTS manifests)
    file(STRINGS "${manifest}" line REGEX "\"library_path\"")
    string(REGEX REPLACE ".*\"library_path\": *\"([^\"]+)\".*" "\\1" library "${line}")
    list(APPEND sl2_gpu_preload "${library}")
  endforeach()
  list(JOIN sl2_gpu_preload ":" sl2_gpu_preload)
endif()

# sl2_test(NAME [THREADED] [OWN_DISPLAY] [PARTS n] [LINK libraries...] [DEPENDS targets...]): the folder's GoogleTest
# program.
#   THREADED     also runs under the thread sanitizer, so it must need no GPU
#   OWN_DISPLAY  depends on focus or on what the screen shows, so it shares its display with no other test
#   PARTS        under Wine, where the program runs whole, splits its cases into n tests that run side by side
function(sl2_test name)
  cmake_parse_arguments(arg "THREADED;OWN_DISPLAY" "PARTS" "LINK;DEPENDS" ${ARGN})
  sl2_folder_sources(sources)
  add_executable(${name} ${sources})
  target_link_libraries(${name} PRIVATE ${arg_LINK} test_support GTest::gmock_main)
  # Optimising the tests themselves costs far more time than it saves.
  target_compile_options(${name} PRIVATE -O0 $<$<BOOL:${WIN32}>:-Wa,-mbig-obj>)
  if(arg_DEPENDS)
    add_dependencies(${name} ${arg_DEPENDS})
  endif()

  file(RELATIVE_PATH label "${PROJECT_SOURCE_DIR}/tests" "${CMAKE_CURRENT_SOURCE_DIR}")
  string(REGEX REPLACE "/.*" "" label "${label}")
  if(arg_THREADED)
    add_dependencies(threaded_tests ${name})
    string(APPEND label "-threaded")
  endif()

  if(WIN32)
    # Wine takes long to start a program, so a program runs whole, or in parts by GoogleTest's sharding. A Wine prefix
    # serves one display, so a test with a display of its own also has a prefix of its own. Without an earlier run's
    # times, CTest starts those and the parts first, as they are the long ones.
    if(NOT arg_PARTS)
      set(arg_PARTS 1)
    endif()
    if(arg_OWN_DISPLAY)
      set_property(TARGET ${name} PROPERTY CROSSCOMPILING_EMULATOR "${PROJECT_SOURCE_DIR}/scripts/with-display"
        "${CMAKE_CROSSCOMPILING_EMULATOR}")
    endif()
    math(EXPR last "${arg_PARTS} - 1")
    foreach(part RANGE ${last})
      set(test ${name})
      if(arg_PARTS GREATER 1)
        string(APPEND test "/${part}")
      endif()
      add_test(NAME ${test} COMMAND ${name} --gtest_brief=1)
      set(environment "")
      set(cost 0)
      if(arg_PARTS GREATER 1)
        set(environment GTEST_TOTAL_SHARDS=${arg_PARTS} GTEST_SHARD_INDEX=${part})
        set(cost 1)
      endif()
      if(arg_OWN_DISPLAY)
        string(REPLACE "/" "-" prefix "${test}")
        list(APPEND environment "SL2_WINE_PREFIX=${CMAKE_BINARY_DIR}/wine/${prefix}")
        set(cost 1)
      endif()
      set_tests_properties(${test} PROPERTIES LABELS ${label} TIMEOUT 1500 ENVIRONMENT "${environment}" COST ${cost})
    endforeach()
    return()
  endif()
  # The cases that need a display of their own are the journeys, the long ones: CTest starts them first.
  set(emulator "")
  set(cost 0)
  if(arg_OWN_DISPLAY)
    list(APPEND emulator "${PROJECT_SOURCE_DIR}/scripts/with-display")
    set(cost 1)
  endif()
  if(sl2_gpu_preload AND label MATCHES "^(lumabridge|standin|journeys)")
    list(APPEND emulator env "LD_PRELOAD=${sl2_gpu_preload}")
  endif()
  set_property(TARGET ${name} PROPERTY CROSSCOMPILING_EMULATOR ${emulator})
  gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60 NO_PRETTY_VALUES
    PROPERTIES LABELS ${label} TIMEOUT 900 COST ${cost})
endfunction()

# Adds every folder below this one that has a CMakeLists.txt.
function(sl2_add_subfolders)
  file(GLOB_RECURSE lists CONFIGURE_DEPENDS */CMakeLists.txt)
  foreach(list IN LISTS lists)
    cmake_path(GET list PARENT_PATH folder)
    add_subdirectory("${folder}")
  endforeach()
endfunction()
