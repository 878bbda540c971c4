#!/bin/sh
# Installs the build as a user does (cmake --install BUILD --prefix DIR),
# moves the installed tree elsewhere, and runs every installed program's
# --help there, from another folder with a bare environment: each must find
# its own files beside itself, whatever prefix the build was configured with.
# The programs named after the prefix must be among them.
#
# Usage: install_test.sh CMAKE BUILD_DIR WORK_DIR PROGRAM...
set -u
cmake=$1 build=$2 work=$3
shift 3
rm -rf "$work"
mkdir -p "$work"
if ! "$cmake" --install "$build" --prefix "$work/prefix" >"$work/install.log" 2>&1; then
    echo "cmake --install $build --prefix $work/prefix failed:" >&2
    tail -5 "$work/install.log" >&2
    exit 1
fi
mv "$work/prefix" "$work/moved"
bin=$work/moved/bin
status=0
for name in "$@"; do
    if [ ! -x "$bin/$name" ]; then
        echo "$name: not installed" >&2
        status=1
    fi
done
for exe in "$bin"/*; do
    name=$(basename "$exe")
    if out=$(cd / && env -i PATH=/usr/bin:/bin "$exe" --help 2>&1) && printf '%s\n' "$out" | grep -q "$name"; then
        echo "$name --help: ok"
    else
        echo "$name --help, installed, failed:" >&2
        printf '%s\n' "$out" | tail -5 >&2
        status=1
    fi
done
rm -rf "$work"
exit $status
