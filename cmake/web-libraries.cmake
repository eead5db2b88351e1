# The web build's libraries, under the target names the desktop's find_package calls give, each
# a static library of scripts/build-web-deps by its full path: a bare -lSDL2 or the config files
# in emscripten's own cache would turn into its downloading ports. The find_package calls of the
# layers find these through the config files written here.
set(_xq_prefix "${XQ_WEB_DEPS}/prefix")
# The heap of the page, fixed: a growing heap shared between threads slows every access.
set(XQ_WEB_MEMORY_MB 128 CACHE STRING "the web build's heap, in MB")
set(_xq_configs "${CMAKE_BINARY_DIR}/web-configs")
include_directories(SYSTEM "${_xq_prefix}/include")

# xq_web_library(PACKAGE TARGET INCLUDES LIBS...): TARGET as an imported library of PACKAGE.
function(xq_web_library package target includes)
  set(libs "")
  foreach(lib ${ARGN})
    list(APPEND libs "${_xq_prefix}/lib/lib${lib}.a")
  endforeach()
  file(WRITE "${_xq_configs}/${package}/${package}Config.cmake"
"if(NOT TARGET ${target})
  add_library(${target} INTERFACE IMPORTED GLOBAL)
  set_target_properties(${target} PROPERTIES
    INTERFACE_INCLUDE_DIRECTORIES \"${includes}\" INTERFACE_LINK_LIBRARIES \"${libs}\")
endif()
")
  set(${package}_DIR "${_xq_configs}/${package}" CACHE PATH "" FORCE)
endfunction()

xq_web_library(SDL2 SDL2::SDL2 "${_xq_prefix}/include/SDL2" SDL2)
xq_web_library(SDL2_ttf SDL2_ttf::SDL2_ttf "${_xq_prefix}/include/SDL2" SDL2_ttf freetype z)
xq_web_library(SDL2_image SDL2_image::SDL2_image "${_xq_prefix}/include/SDL2" SDL2_image png16 z)
xq_web_library(SDL2_mixer SDL2_mixer::SDL2_mixer "${_xq_prefix}/include/SDL2" SDL2_mixer)
xq_web_library(litehtml litehtml "${_xq_prefix}/include/litehtml" litehtml gumbo)
xq_web_library(nlohmann_json nlohmann_json::nlohmann_json "${_xq_prefix}/include")
xq_web_library(SQLite3 SQLite::SQLite3 "${_xq_prefix}/include" sqlite3)
# Found as a config package here, not by CMake's own module.
set(CMAKE_FIND_PACKAGE_PREFER_CONFIG ON)

# Threads share the page's memory (the page is served cross-origin isolated); C++ exceptions
# are the desktop's.
add_compile_options(-pthread -fexceptions)
add_link_options(-pthread -fexceptions)
