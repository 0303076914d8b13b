#!/usr/bin/env bash
# Builds the browser version of Horde (the `web` preset: WebAssembly and WebGL 2) and serves it
# on this machine only, printing the address to open.
#
#   scripts/web.sh [--port N] [--build-only]
#
# The first run installs Debian's emscripten and the source-package tools (sudo when not root),
# adds a deb-src entry, and builds the libraries once into ~/.cache/horde-web ($HORDE_WEB_CACHE;
# about ten minutes); later runs only build the game.
set -euo pipefail
cd "$(dirname "$0")/.."

port=8023
serve=1
while [ $# -gt 0 ]; do
  case $1 in
    --port)
      [ $# -ge 2 ] && [[ $2 =~ ^[0-9]{1,5}$ ]] && [ "$2" -ge 1 ] && [ "$2" -le 65535 ] ||
        { echo "web.sh: --port takes a number from 1 to 65535" >&2; exit 2; }
      port=$2; shift 2 ;;
    --build-only) serve=0; shift ;;
    -h|--help) sed -n '2,9p' "$0" | sed 's/^# \{0,1\}//'; exit 0 ;;
    *) echo "web.sh: unknown option '$1' (--port N, --build-only)" >&2; exit 2 ;;
  esac
done

sudo=""
[ "$(id -u)" -ne 0 ] && sudo="sudo"
export NODE_PATH=${NODE_PATH:-/usr/share/nodejs}

# Debian's emscripten; dpkg-dev for `apt-get source`; the desktop's header-only libraries.
packages=(emscripten dpkg-dev nlohmann-json3-dev libglm-dev libstb-dev fonts-dejavu-core cmake ninja-build python3)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
sources=/etc/apt/sources.list.d/horde-web-src.sources
if [ ! -f "$sources" ]; then
  # Source packages only: nothing installed comes from these suites. bookworm's recastnavigation
  # has no sources left in the archive; 1.6.0 is taken from the newer suites.
  echo "web.sh: adding a deb-src entry ($sources)"
  printf '%s\n' 'Types: deb-src' 'URIs: http://deb.debian.org/debian' 'Suites: bookworm trixie sid' \
    'Components: main' 'Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg' | $sudo tee "$sources" >/dev/null
  $sudo apt-get update -qq
elif [ ${#missing[@]} -gt 0 ]; then
  $sudo apt-get update -qq
fi
if [ ${#missing[@]} -gt 0 ]; then
  echo "web.sh: installing ${missing[*]}"
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

scripts/web_libs.sh
cmake --preset web -DHORDE_WEB_PREFIX="${HORDE_WEB_CACHE:-$HOME/.cache/horde-web}/prefix" >/dev/null
cmake --build build/web -j "${CMAKE_BUILD_PARALLEL_LEVEL:-3}"

[ "$serve" -eq 1 ] || exit 0
echo "Horde in a browser: http://127.0.0.1:$port/horde.html  (Ctrl-C stops the server)"
exec python3 -m http.server "$port" --bind 127.0.0.1 --directory build/web
