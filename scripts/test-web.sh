#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-2.0-or-later
# The web build's tests: ESLint's rules and TypeScript's checks over the
# page's modules and the scripts, the WebAssembly runner against the native
# one and the kept trace, then the page in headless Chromium, the native runner's
# shareable videos played there, then the site as web servers send it (the
# local one and Debian's nginx, started as an ordinary process on a free
# port); beside them the whole show in the page and the page's main tests in
# the three engines (Chromium, Firefox ESR, WebKitGTK under a private Xvfb
# display). Needs the native build in build/ (scripts/test.sh makes it
# first); builds build-web/ itself.
set -euo pipefail
cd "$(dirname "$0")/.."

PACKAGES=(chromium firefox-esr webkit2gtk-driver xvfb nginx libnginx-mod-http-brotli-static)
command -v npm > /dev/null || PACKAGES+=(npm)
. scripts/debian-packages.sh
install_missing "${PACKAGES[@]}"

if [ ! -x build/bin/zebranium-render ]; then
  echo "build/bin/zebranium-render is missing: run scripts/setup.sh build first" >&2
  exit 1
fi
scripts/web.sh --build

# puppeteer-core, ESLint and TypeScript, at the versions the lock file names.
if ! cmp -s tests/web/package-lock.json tests/web/node_modules/.installed-lock.json 2> /dev/null; then
  (cd tests/web && npm ci --no-audit --no-fund --loglevel=error &&
     cp package-lock.json node_modules/.installed-lock.json)
fi

export NODE_OPTIONS="${NODE_OPTIONS:+$NODE_OPTIONS }--no-experimental-fetch"
TOOLS=tests/web/node_modules/.bin
"$TOOLS/eslint" --config tests/web/eslint.config.mjs src/platform/web scripts tests/web
"$TOOLS/tsc" -p build-web/src/platform/web/tsconfig.page.json
"$TOOLS/tsc" -p build-web/src/platform/web/tsconfig.worker.json
echo "The page's scripts: lint and type checks clean"
# The two whole shows, the engines' table and the page's own, run beside
# the rest: most of their time is the shows', which wait more than they
# compute. Each in a process group of its own, so that a failure here ends
# them with their browsers.
background=()
stop_background() {
  for group in "${background[@]}"; do kill -- "-$group" 2> /dev/null || true; done
}
trap stop_background EXIT
setsid -w node --test tests/web/engines.test.js > build-web/engines-test.log 2>&1 &
engines=$!
background+=("$engines")
setsid -w node --test tests/web/page.test.js > build-web/page-test.log 2>&1 &
whole=$!
background+=("$whole")
node --test tests/web/runner.test.js
node --test tests/web/controls.test.js
node --test tests/web/versions.test.js
node --test tests/web/jumps.test.js
node --test tests/web/capture.test.js
node --test tests/web/site.test.js
wait "$whole" || { cat build-web/page-test.log; exit 1; }
grep -E '^# (measure|pass|fail)' build-web/page-test.log
wait "$engines" || { cat build-web/engines-test.log; exit 1; }
grep -E '^# (measure|pass|fail)' build-web/engines-test.log
background=()
