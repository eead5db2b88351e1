# The web build (make web): Debian's emscripten for wasm32-emscripten, with the libraries that
# scripts/build-web-deps built from Debian's sources (cmake/web-libraries.cmake names them),
# never emscripten's own ports, which would be downloaded.
include(/usr/share/emscripten/cmake/Modules/Platform/Emscripten.cmake)

get_filename_component(_xq_root "${CMAKE_CURRENT_LIST_DIR}/.." ABSOLUTE)
set(XQ_WEB_DEPS "${_xq_root}/build/web-deps" CACHE PATH "what scripts/build-web-deps built")
if(NOT EXISTS "${XQ_WEB_DEPS}/prefix/.key" OR NOT EXISTS "${XQ_WEB_DEPS}/emcache/.copied")
  message(FATAL_ERROR "no web libraries in ${XQ_WEB_DEPS}: run scripts/build-web-deps (make web does)")
endif()
list(PREPEND CMAKE_FIND_ROOT_PATH "${XQ_WEB_DEPS}/prefix")

# Every compile and link sees the environment of scripts/web-env, however the build is started.
set(_xq_env env NODE_PATH=/usr/share/nodejs EM_CACHE=${XQ_WEB_DEPS}/emcache EM_FROZEN_CACHE=)
set(CMAKE_C_COMPILER_LAUNCHER ${_xq_env})
set(CMAKE_CXX_COMPILER_LAUNCHER ${_xq_env})
set(CMAKE_C_LINKER_LAUNCHER ${_xq_env})
set(CMAKE_CXX_LINKER_LAUNCHER ${_xq_env})
