#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-2.0-or-later
# The web build's tests: the WebAssembly runner against the native one and
# the kept trace, then the page in headless Chromium, the native runner's
# shareable videos played there, then the site as web servers send it (the
# local one and Debian's nginx, started as an ordinary process on a free
# port). Needs the native build in build/ (scripts/test.sh makes it first);
# builds build-web/ itself.
set -euo pipefail
cd "$(dirname "$0")/.."

PACKAGES=(chromium nginx libnginx-mod-http-brotli-static)
command -v npm > /dev/null || PACKAGES+=(npm)
. scripts/debian-packages.sh
install_missing "${PACKAGES[@]}"

if [ ! -x build/bin/zebranium-render ]; then
  echo "build/bin/zebranium-render is missing: run scripts/setup.sh build first" >&2
  exit 1
fi
scripts/web.sh --build

# puppeteer-core, at the version the lock file names.
if ! cmp -s tests/web/package-lock.json tests/web/node_modules/.installed-lock.json 2> /dev/null; then
  (cd tests/web && npm ci --no-audit --no-fund --loglevel=error &&
     cp package-lock.json node_modules/.installed-lock.json)
fi

export NODE_OPTIONS="${NODE_OPTIONS:+$NODE_OPTIONS }--no-experimental-fetch"
node --test tests/web/runner.test.js
node --test tests/web/page.test.js
node --test tests/web/controls.test.js
node --test tests/web/versions.test.js
node --test tests/web/capture.test.js
node --test tests/web/site.test.js
