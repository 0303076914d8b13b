#!/usr/bin/env bash
# Builds the libraries the browser build links (SDL2, SDL2_mixer, Bullet, Dear ImGui,
# Recast/Detour) from Debian's source packages with emscripten, once, into a cache folder
# outside the tree: $HORDE_WEB_CACHE, ~/.cache/horde-web by default. A library whose stamp is
# in the cache is not built again; delete the folder to start over.
set -euo pipefail
cache=${HORDE_WEB_CACHE:-$HOME/.cache/horde-web}
src=$cache/src
prefix=$cache/prefix
jobs=${CMAKE_BUILD_PARALLEL_LEVEL:-3}
# emcc runs its JavaScript tools under node: Debian keeps their modules (acorn) here.
export NODE_PATH=${NODE_PATH:-/usr/share/nodejs}
mkdir -p "$src" "$prefix/include" "$prefix/lib" "$cache/build"

# Source packages by exact version: the cache's stamps name them, and the tarball is checked
# against its known digest (the archive has no signed .dsc for recastnavigation's).
declare -A version=(
  [libsdl2]=2.26.5+dfsg-1 [libsdl2-mixer]=2.6.2+dfsg-2 [bullet]=3.24+dfsg-2
  [imgui]=1.86+ds-1 [recastnavigation]=1.6.0+dfsg-3)
declare -A folder=(
  [libsdl2]=SDL2-2.26.5 [libsdl2-mixer]=SDL2_mixer-2.6.2 [bullet]=bullet3-3.24
  [imgui]=imgui-1.86 [recastnavigation]=recastnavigation-1.6.0)
declare -A digest=(
  [recastnavigation]=d2f4a25e6e21d72f0cea4dd45152c790ffb312d7675582126602242102bdfec7)

fetch() {  # NAME: unpacks the upstream tarball of Debian's source package into $src
  local name=$1 v=${version[$1]}
  [ -d "$src/${folder[$name]}" ] && return 0
  local upstream=${v%-*}
  (cd "$src" && ls "${name}_${upstream}".orig.tar.* >/dev/null 2>&1 ||
     apt-get source --download-only "$name=$v" >/dev/null 2>&1 || true)
  local tarball
  tarball=$(ls "$src/${name}_${upstream}".orig.tar.* 2>/dev/null | head -1) || true
  if [ -z "$tarball" ]; then
    echo "web_libs: could not download the source of $name $v (is a deb-src entry set up?)" >&2
    exit 1
  fi
  if [ -n "${digest[$name]:-}" ] && ! echo "${digest[$name]}  $tarball" | sha256sum -c --quiet -; then
    echo "web_libs: $tarball does not match its known sha256; removed" >&2
    rm -f "$tarball"
    exit 1
  fi
  tar -C "$src" -xf "$tarball"
}

stamp() { echo "$cache/build/$1-${version[$1]}.done"; }

emflags="-O2"
cmake_web() {  # SOURCE BUILD [cmake args...]
  local s=$1 b=$2; shift 2
  emcmake cmake -S "$s" -B "$b" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_INSTALL_PREFIX="$prefix" -DCMAKE_PREFIX_PATH="$prefix" -DCMAKE_FIND_ROOT_PATH="$prefix" \
    -DCMAKE_C_FLAGS="$emflags" -DCMAKE_CXX_FLAGS="$emflags" "$@" >"$b.log" 2>&1 ||
    { echo "web_libs: configuring $s failed; see $b.log" >&2; exit 1; }
  cmake --build "$b" -j "$jobs" >>"$b.log" 2>&1 && cmake --install "$b" >>"$b.log" 2>&1 ||
    { echo "web_libs: building $s failed; see $b.log" >&2; exit 1; }
}

build_sdl2() {
  fetch libsdl2
  cmake_web "$src/${folder[libsdl2]}" "$cache/build/sdl2" -DSDL_SHARED=OFF -DSDL_STATIC=ON \
    -DSDL_TEST=OFF -DSDL_THREADS=OFF -DSDL2_DISABLE_SDL2MAIN=ON
}

build_mixer() {
  fetch libsdl2-mixer
  # Every sound of the game is made in memory: no decoder is needed.
  cmake_web "$src/${folder[libsdl2-mixer]}" "$cache/build/sdl2-mixer" -DBUILD_SHARED_LIBS=OFF \
    -DSDL2MIXER_VENDORED=OFF -DSDL2MIXER_SAMPLES=OFF -DSDL2MIXER_CMD=OFF -DSDL2MIXER_FLAC=OFF \
    -DSDL2MIXER_MOD=OFF -DSDL2MIXER_MP3=OFF -DSDL2MIXER_MIDI=OFF -DSDL2MIXER_OPUS=OFF \
    -DSDL2MIXER_VORBIS=OFF -DSDL2MIXER_WAVE=ON -DSDL2MIXER_WAVPACK=OFF -DSDL2MIXER_INSTALL=ON \
    -DSDL2_DIR="$prefix/lib/cmake/SDL2" -DCMAKE_C_FLAGS="$emflags -I$prefix/include/SDL2"
}

build_bullet() {
  fetch bullet
  cmake_web "$src/${folder[bullet]}" "$cache/build/bullet" -DBUILD_SHARED_LIBS=OFF \
    -DBUILD_BULLET2_DEMOS=OFF -DBUILD_CPU_DEMOS=OFF -DBUILD_OPENGL3_DEMOS=OFF -DBUILD_EXTRAS=OFF \
    -DBUILD_UNIT_TESTS=OFF -DBUILD_BULLET3=OFF -DBUILD_PYBULLET=OFF -DBUILD_ENET=OFF \
    -DBUILD_CLSOCKET=OFF -DINSTALL_LIBS=ON -DUSE_GRAPHICAL_BENCHMARK=OFF \
    -DUSE_DOUBLE_PRECISION=OFF -DBULLET2_MULTITHREADING=OFF
}

build_recast() {
  fetch recastnavigation
  cmake_web "$src/${folder[recastnavigation]}" "$cache/build/recast" -DBUILD_SHARED_LIBS=OFF \
    -DRECASTNAVIGATION_DEMO=OFF -DRECASTNAVIGATION_TESTS=OFF -DRECASTNAVIGATION_EXAMPLES=OFF
}

build_imgui() {
  fetch imgui
  # Upstream ships no build: the core and the GL backend the game uses, as one archive.
  local s=$src/${folder[imgui]} b=$cache/build/imgui-src
  mkdir -p "$b"
  cat >"$b/CMakeLists.txt" <<CMAKE
cmake_minimum_required(VERSION 3.16)
project(imgui CXX)
add_library(imgui STATIC $s/imgui.cpp $s/imgui_draw.cpp $s/imgui_tables.cpp $s/imgui_widgets.cpp
  $s/backends/imgui_impl_opengl3.cpp)
target_compile_definitions(imgui PRIVATE IMGUI_IMPL_OPENGL_ES3)
target_include_directories(imgui PRIVATE $s $prefix/include/SDL2)
install(TARGETS imgui ARCHIVE DESTINATION lib)
install(FILES $s/imgui.h $s/imconfig.h DESTINATION include/imgui)
install(FILES $s/backends/imgui_impl_opengl3.h DESTINATION include/imgui/backends)
CMAKE
  cmake_web "$b" "$cache/build/imgui"
}

step() {  # NAME FUNCTION
  [ -f "$(stamp "$1")" ] && return 0
  # Only the libraries named on the command line, when any are.
  if [ $# -gt 0 ] && [ ${#only[@]} -gt 0 ] && [[ " ${only[*]} " != *" $1 "* ]]; then return 0; fi
  echo "web_libs: building $1 ${version[$1]} (once, into $cache)"
  "$2"
  touch "$(stamp "$1")"
}

only=("$@")
step libsdl2 build_sdl2
step libsdl2-mixer build_mixer
step bullet build_bullet
step recastnavigation build_recast
step imgui build_imgui
# ImGui's internal header (the interface sounds read which widget is hovered or just pressed)
# and the header it includes, from the same source as the library; copied here, not in
# build_imgui, so a cache built before they were needed gets them too.
for h in imgui_internal.h imstb_textedit.h; do
  [ -f "$prefix/include/imgui/$h" ] || cp "$src/${folder[imgui]}/$h" "$prefix/include/imgui/"
done
# Header-only pieces: the PNG writer for screenshots.
[ -f "$prefix/include/stb/stb_image_write.h" ] ||
  { mkdir -p "$prefix/include/stb" && cp /usr/include/stb/stb_image_write.h "$prefix/include/stb/"; }
# Header-only libraries, copied so that the browser build never searches the host's /usr/include.
for h in nlohmann glm; do
  [ -d "$prefix/include/$h" ] || cp -r "/usr/include/$h" "$prefix/include/"
done
