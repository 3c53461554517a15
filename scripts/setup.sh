#!/usr/bin/env bash
# Installs the Debian packages the build, the tests, the benchmarks and the
# fuzzer need, skipping those already present. Safe to run again.
set -euo pipefail

packages=(cmake ninja-build g++ clang-14 libclang-rt-14-dev libpugixml-dev rapidjson-dev
          libgtest-dev libgmock-dev googletest libbenchmark-dev libhighwayhash-dev libcli11-dev unicode-data graphviz clang-format
          python3 python3-pytest pkgconf help2man bash-completion liburdfdom-dev liburdfdom-tools
          liborocos-kdl-dev libsdformat-dev libmujoco-dev librsvg2-bin libmimalloc-dev)

missing=()
for p in "${packages[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
        missing+=("$p")
    fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "setup: installing ${missing[*]}"
sudo=""
[ "$(id -u)" -ne 0 ] && sudo="sudo"
export DEBIAN_FRONTEND=noninteractive
if ! $sudo apt-get install -y --no-install-recommends "${missing[@]}"; then
    $sudo apt-get update
    $sudo apt-get install -y --no-install-recommends "${missing[@]}"
fi
