# The browser build's libraries: built by scripts/web_libs.sh from Debian's source packages into
# a cache outside the tree (HORDE_WEB_PREFIX). They take the names the desktop build finds its
# libraries under, so the targets below link the same way on both.
set(HORDE_WEB_PREFIX "$ENV{HOME}/.cache/horde-web/prefix" CACHE PATH "Where scripts/web_libs.sh installed the browser's libraries")
if(NOT EXISTS "${HORDE_WEB_PREFIX}/lib/libSDL2.a")
  message(FATAL_ERROR "No browser libraries in ${HORDE_WEB_PREFIX}: run scripts/web.sh (it builds them once)")
endif()
set(web_include "${HORDE_WEB_PREFIX}/include")
set(web_lib "${HORDE_WEB_PREFIX}/lib")

function(horde_web_library name)
  cmake_parse_arguments(arg "SYSTEM" "" "INCLUDES;LIBS;OPTIONS" ${ARGN})
  add_library(${name} INTERFACE IMPORTED)
  # SDL's with -I, not -isystem: emcc puts its own SDL 1.2 headers on the system path, and ours
  # go first. Other libraries are system headers, their warnings not ours.
  set(flag "-I")
  if(arg_SYSTEM)
    set(flag "-isystem")
  endif()
  set_target_properties(${name} PROPERTIES
    INTERFACE_COMPILE_OPTIONS "${arg_OPTIONS}"
    INTERFACE_LINK_LIBRARIES "${arg_LIBS}")
  foreach(dir ${arg_INCLUDES})
    target_compile_options(${name} INTERFACE "${flag}${dir}")
  endforeach()
endfunction()

horde_web_library(SDL2::SDL2 INCLUDES "${web_include}/SDL2" LIBS "${web_lib}/libSDL2.a")
horde_web_library(SDL2_mixer::SDL2_mixer INCLUDES "${web_include}/SDL2" LIBS "${web_lib}/libSDL2_mixer.a;SDL2::SDL2")
horde_web_library(nlohmann_json::nlohmann_json SYSTEM INCLUDES "${web_include}")
horde_web_library(glm::glm SYSTEM INCLUDES "${web_include}")
horde_web_library(PkgConfig::BULLET SYSTEM INCLUDES "${web_include}/bullet"
  LIBS "${web_lib}/libBulletDynamics.a;${web_lib}/libBulletCollision.a;${web_lib}/libLinearMath.a")
# GL comes with emscripten; the renderer's epoxy include finds a header that names it.
horde_web_library(PkgConfig::EPOXY INCLUDES "${CMAKE_SOURCE_DIR}/platform/render/web_gl")
horde_web_library(PkgConfig::IMGUI INCLUDES "${web_include}/imgui;${web_include}/SDL2" LIBS "${web_lib}/libimgui.a")
horde_web_library(PkgConfig::STB INCLUDES "${web_include}/stb")
horde_web_library(X11::X11)
set(RECAST_INCLUDE_DIR "${web_include}/recastnavigation")
set(RECAST_LIB "${web_lib}/libRecast.a")
set(DETOUR_LIB "${web_lib}/libDetour.a")
set(DETOUR_CROWD_LIB "${web_lib}/libDetourCrowd.a")
# The runtime throws and catches (a missing reference ends the step; bad files are refused).
add_compile_options(-fexceptions)
# libc++ 13 has coroutines only under std::experimental (platform/Routine.h).
add_compile_options(-Wno-deprecated-experimental-coroutine)
add_link_options(-fexceptions)
