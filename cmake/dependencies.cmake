# Third-party code, as scripts/setup leaves it in the dependency folder. Targets:
#   SDL3::SDL3  fmt::fmt  glslang::glslang  GTest::gmock
#   deps::imgui  deps::spirv_cross  deps::stb  deps::nanosvg  deps::toml
#   deps::headers (spdlog, nlohmann-json, xxHash, Vulkan, Vulkan Memory Allocator)

if(DEFINED ENV{SL2_DEPS_DIR})
  set(default_deps_dir "$ENV{SL2_DEPS_DIR}")
else()
  set(default_deps_dir "${PROJECT_SOURCE_DIR}/build/deps")
endif()
set(SL2_DEPS_DIR "${default_deps_dir}" CACHE PATH "Where scripts/setup put the third-party code")

if(WIN32)
  set(prefix "${SL2_DEPS_DIR}/windows")
else()
  set(prefix "${SL2_DEPS_DIR}/linux")
endif()
if(NOT EXISTS "${prefix}/lib")
  message(FATAL_ERROR "The third-party code is missing from ${SL2_DEPS_DIR}: run scripts/setup.")
endif()

file(COPY "${SL2_DEPS_DIR}/licenses" DESTINATION "${SL2_INSTALL_DIR}")

find_package(Threads REQUIRED)
foreach(package SDL3 fmt glslang GTest)
  find_package(${package} REQUIRED CONFIG PATHS "${prefix}" NO_DEFAULT_PATH NO_CMAKE_FIND_ROOT_PATH)
endforeach()

add_library(deps::headers INTERFACE IMPORTED)
target_include_directories(deps::headers INTERFACE "${SL2_DEPS_DIR}/include")
target_compile_definitions(deps::headers INTERFACE XXH_INLINE_ALL SPDLOG_FMT_EXTERNAL VK_NO_PROTOTYPES)
target_link_libraries(deps::headers INTERFACE fmt::fmt)

add_library(deps::spirv_cross STATIC IMPORTED)
set_target_properties(deps::spirv_cross PROPERTIES IMPORTED_LOCATION "${prefix}/lib/libspirv-cross-core.a")
target_include_directories(deps::spirv_cross INTERFACE "${prefix}/include")

# Compiles a single-header library once, from a source file that only switches its implementation on.
function(sl2_single_header_library name source)
  file(CONFIGURE OUTPUT "${SL2_GENERATED_DIR}/${name}.cpp" CONTENT "${source}")
  add_library(deps_${name} STATIC EXCLUDE_FROM_ALL "${SL2_GENERATED_DIR}/${name}.cpp")
  add_library(deps::${name} ALIAS deps_${name})
  target_link_libraries(deps_${name} PUBLIC deps::headers)
  target_compile_definitions(deps_${name} PUBLIC ${ARGN})
  target_compile_options(deps_${name} PRIVATE -w -fno-sanitize=undefined)
endfunction()

# The picture decoder's headers and its writer. Its reader is built in base, beside the picture check whose memory it
# takes.
sl2_single_header_library(stb [[
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb_image_write.h>
]] STBI_NO_STDIO STBI_WRITE_NO_STDIO)
sl2_single_header_library(nanosvg [[
#define NANOSVG_IMPLEMENTATION
#define NANOSVGRAST_IMPLEMENTATION
#include <nanosvg.h>
#include <nanosvgrast.h>
]])
sl2_single_header_library(toml [[
#define TOML_IMPLEMENTATION
#include <toml++/toml.h>
]] TOML_HEADER_ONLY=0 TOML_ENABLE_WINDOWS_COMPAT=0)
# toml++ 3.3 asserts on some malformed keys, which it reports as parse errors when its assertions are off.
target_compile_definitions(deps_toml PRIVATE NDEBUG)

set(imgui "${SL2_DEPS_DIR}/src/imgui")
add_library(deps_imgui STATIC EXCLUDE_FROM_ALL
  ${imgui}/imgui.cpp ${imgui}/imgui_draw.cpp ${imgui}/imgui_tables.cpp ${imgui}/imgui_widgets.cpp
  ${imgui}/backends/imgui_impl_sdl3.cpp)
add_library(deps::imgui ALIAS deps_imgui)
target_include_directories(deps_imgui SYSTEM PUBLIC ${imgui} ${imgui}/backends)
target_compile_definitions(deps_imgui PUBLIC IMGUI_DEFINE_MATH_OPERATORS)
target_link_libraries(deps_imgui PUBLIC SDL3::SDL3)
if(WIN32)
  target_sources(deps_imgui PRIVATE ${imgui}/backends/imgui_impl_dx11.cpp)
  target_link_libraries(deps_imgui PUBLIC d3dcompiler)
else()
  target_sources(deps_imgui PRIVATE ${imgui}/backends/imgui_impl_sdlrenderer3.cpp)
endif()
