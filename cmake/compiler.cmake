set(CMAKE_CXX_STANDARD 20)
set(CMAKE_CXX_STANDARD_REQUIRED ON)
set(CMAKE_CXX_EXTENSIONS OFF)
set(CMAKE_EXPORT_COMPILE_COMMANDS ON)

set(CMAKE_CXX_FLAGS_DEBUG "-O1 -g1")
set(CMAKE_CXX_FLAGS_RELWITHDEBINFO "-O2 -g1 -DNDEBUG")
set(CMAKE_CXX_FLAGS_RELEASE "-O2 -DNDEBUG")

# The game's timing formulas must round the same way on every machine.
add_compile_options(-ffp-contract=off)

set(SL2_WARNINGS -Wall -Wextra -Wno-missing-field-initializers -Werror)
# g++ 12 reports these from inside its own standard library, on correct code.
list(APPEND SL2_WARNINGS -Wno-restrict -Wno-maybe-uninitialized -Wno-array-bounds -Wno-stringop-overflow
  -Wno-stringop-overread)

set(SL2_SANITIZE "" CACHE STRING "The sanitizers to build with, as -fsanitize takes them")
if(SL2_SANITIZE)
  # The check of virtual tables needs type information, which glslang is built without.
  add_compile_options(-fsanitize=${SL2_SANITIZE} -fno-sanitize=vptr -fno-sanitize-recover=all -fno-omit-frame-pointer)
  add_compile_definitions(_GLIBCXX_ASSERTIONS)
  add_link_options(-fsanitize=${SL2_SANITIZE})
endif()

if(WIN32)
  add_compile_definitions(UNICODE _UNICODE NOMINMAX WIN32_LEAN_AND_MEAN _WIN32_WINNT=0x0A00)
  add_link_options(-static)
  set(CMAKE_CROSSCOMPILING_EMULATOR "${PROJECT_SOURCE_DIR}/scripts/wine")
else()
  find_program(SL2_MOLD mold)
  if(SL2_MOLD)
    add_link_options(-fuse-ld=mold)
  endif()
endif()

find_program(SL2_CCACHE ccache)
if(SL2_CCACHE)
  # Relative paths let several work trees share one cache.
  set(CMAKE_CXX_COMPILER_LAUNCHER env "CCACHE_BASEDIR=${PROJECT_SOURCE_DIR}" CCACHE_NOHASHDIR=1 "${SL2_CCACHE}")
endif()
