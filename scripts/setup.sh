#!/usr/bin/env bash
# Installs the Debian packages the build, the tests, the benchmarks and the
# fuzzer need, skipping those already present, then the npm packages pinned by
# package-lock.json. Safe to run again.
set -euo pipefail
cd "$(dirname "$0")/.."

packages=(cmake ninja-build g++ clang-14 libclang-rt-14-dev libpugixml-dev rapidjson-dev
          libgtest-dev libgmock-dev googletest libbenchmark-dev libhighwayhash-dev libcli11-dev unicode-data graphviz clang-format
          python3 python3-pytest python3-jsonschema pkgconf help2man bash-completion liburdfdom-dev liburdfdom-tools
          liborocos-kdl-dev libsdformat-dev libmujoco-dev libeigen3-dev librsvg2-bin libmimalloc-dev nodejs chromium libpng-dev
          parallel pybind11-dev python3-numpy python3-pykdl)

missing=()
for p in "${packages[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
        missing+=("$p")
    fi
done
if [ ${#missing[@]} -ne 0 ]; then
    echo "setup: installing ${missing[*]}"
    sudo=""
    [ "$(id -u)" -ne 0 ] && sudo="sudo"
    export DEBIAN_FRONTEND=noninteractive
    if ! $sudo apt-get install -y --no-install-recommends "${missing[@]}"; then
        $sudo apt-get update
        $sudo apt-get install -y --no-install-recommends "${missing[@]}"
    fi
fi

# three.js for the 3D page, esbuild that bundles it at build time, puppeteer-core that drives
# Debian's Chromium in the page's tests (it downloads no browser). Installed exactly as locked,
# without running any package's install script; again only when the lock file changed.
if ! cmp -s package-lock.json node_modules/.telmur-lock 2>/dev/null; then
    echo "setup: npm ci"
    npm ci --ignore-scripts --no-audit --no-fund
    cp package-lock.json node_modules/.telmur-lock
fi
