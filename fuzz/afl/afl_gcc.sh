#!/usr/bin/env bash
# Makes AFL++'s g++ plugin (Debian's afl++ 4.04c) usable with the installed
# g++: builds gcc_plugin_shim.c into <folder> beside links to the rest of
# AFL++'s files, then prints the AFL_PATH to export before afl-g++-fast.
#   fuzz/afl/afl_gcc.sh build/afl-path
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
out=$(mkdir -p "$1" && cd "$1" && pwd)
afl=${AFL_LIB:-/usr/lib/afl}
configure=$(strings "$afl/afl-gcc-pass.so" | grep -m1 -- '^\.\./src/configure ')
for file in "$afl"/*; do ln -sf "$file" "$out/"; done
rm -f "$out/afl-gcc-pass.so"
gcc -shared -fPIC -O1 -o "$out/afl-gcc-pass.so" "$here/gcc_plugin_shim.c" \
  -DAFL_GCC_PASS="\"$afl/afl-gcc-pass.so\"" -DAFL_GCC_CONFIGURE="\"${configure//\"/\\\"}\"" -ldl
echo "$out"
