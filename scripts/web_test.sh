#!/usr/bin/env bash
# The browser build's test: builds it (scripts/web.sh --build-only), installs Debian's Chromium
# and the test's one npm package (puppeteer-core, with no browser download of its own), and plays
# the game in headless Chromium (tests/web/browser_test.mjs), then the browser figures' smoke run
# (bench/web_figures.mjs --smoke). Screenshots go to build/web/browser-test/.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/web.sh --build-only
sudo=""
[ "$(id -u)" -ne 0 ] && sudo="sudo"
if ! dpkg-query -W -f='${Status}' chromium 2>/dev/null | grep -q "install ok installed"; then
  echo "web_test: installing chromium"
  $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends chromium
fi
command -v npm >/dev/null || {
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends npm
}
if [ ! -d tests/web/node_modules/puppeteer-core ]; then
  (cd tests/web && PUPPETEER_SKIP_DOWNLOAD=1 npm ci --no-audit --no-fund --loglevel=error)
fi
out=build/web/browser-test
rm -rf "$out"
# With the desktop build at hand, a game it records is replayed in the browser build too.
desktop=()
[ -x build/release/horde ] && desktop=(--desktop build/release/horde)
node tests/web/browser_test.mjs build/web "$out" "${desktop[@]}"
# The browser figures' smoke run: it runs, and prints each kind of line.
node bench/web_figures.mjs build/web --smoke | tee "$out/figures-smoke.txt"
for line in '^size file=all ' '^menu_ms ' '^fps '; do
  grep -q "$line" "$out/figures-smoke.txt" || { echo "web_test: the figures printed no '$line' line" >&2; exit 1; }
done
