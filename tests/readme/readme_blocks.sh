#!/usr/bin/env bash
# Runs blocks of the README as a reader would, so that they keep working:
#   tour README BIN SOURCE WORK
#       the first block (the tour): its first line must be `make run`, which the test build has
#       done; the others run as written, build/bin/ and examples/ standing for BIN and SOURCE's.
#   pkgconfig README PREFIX LIBDIR SOURCE WORK [EXTRA_FLAGS]
#       the block after "packaging.readme_pkgconfig", against the package installed in PREFIX,
#       with docs/example/example.cpp as myhost.cpp (EXTRA_FLAGS: a sanitized build's flags).
set -euo pipefail

# The lines of the first ```sh block after the line matching $2 (the first block when empty).
block() {
    awk -v after="$2" '
        after != "" && index($0, after) { armed = 1; next }
        (after == "" || armed) && /^```sh$/ { inside = 1; next }
        inside && /^```$/ { exit }
        inside { print }' "$1"
}

mode=$1
shift
case $mode in
tour)
    readme=$1 bin=$2 source=$3 work=$4
    lines=$(block "$readme" "")
    [ "$(head -n 1 <<< "$lines" | cut -d' ' -f1-2)" = "make run" ] ||
        { echo "the tour does not begin with make run:"; echo "$lines"; exit 1; }
    rm -rf "$work" && mkdir -p "$work" && cd "$work"
    tail -n +2 <<< "$lines" | while IFS= read -r line; do
        line=${line//build\/bin\//$bin/}
        line=${line//examples\//$source/examples/}
        echo "+ $line"
        bash -euo pipefail -c "$line" > /dev/null
    done
    # What the tour says it makes.
    head -c 8 arm.png | od -An -c | grep -q 'P   N   G' || { echo "arm.png is no PNG"; exit 1; }
    grep -q '"Kinematics"' arm.json
    [ -s urdf/Base.urdf ]
    ;;
pkgconfig)
    readme=$1 prefix=$2 libdir=$3 source=$4 work=$5 extra=${6:-}
    lines=$(block "$readme" "packaging.readme_pkgconfig")
    [ -n "$lines" ] || { echo "no pkg-config block in $readme"; exit 1; }
    lines=${lines//PREFIX\/lib\//$prefix/$libdir/}
    lines=${lines//PREFIX/$prefix}
    lines=${lines//myhost.cpp/$source/docs/example/example.cpp}
    lines=${lines//examples\//$source/examples/}
    [ -z "$extra" ] || lines=${lines//c++ /c++ $extra }
    rm -rf "$work" && mkdir -p "$work" && cd "$work"
    echo "$lines"
    out=$(env -u LD_LIBRARY_PATH bash -euo pipefail -c "$lines")
    echo "$out"
    grep -qx 'mechanism Pick_arm: 1 hierarchies' <<< "$out"
    ;;
*)
    echo "readme_blocks.sh: tour or pkgconfig, not '$mode'" >&2
    exit 2
    ;;
esac
