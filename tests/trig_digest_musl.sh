#!/bin/sh
# Builds tests/trig_digest.cpp and fft/trig.cpp against musl (Debian's
# musl-tools) as a static program with no C++ library at run time, runs it
# and the glibc build given as $1, and fails unless both print the same
# digests of the factors. $2 is a scratch directory.
set -eu
glibc_build=$1
dir=$2
root=$(cd "$(dirname "$0")/.." && pwd)
cxx=${CXX:-g++}
mkdir -p "$dir"
# The C++ headers used (<bit>, <cstdint>) are templates and constants only;
# libstdc++'s configuration asks for glibc's version macro, which musl lacks.
set -- -std=c++20 -O2 -ffp-contract=off -fno-exceptions -fno-rtti -nostdinc
for d in $(echo | "$cxx" -xc++ -E -v - 2>&1 | sed -n '/^#include <...> search starts here:/,/^End of search list./p' | grep '/c++/'); do
  set -- "$@" -isystem "$d"
done
set -- "$@" -isystem /usr/include/x86_64-linux-musl -isystem "$("$cxx" -print-file-name=include)"
set -- "$@" '-D__GLIBC_PREREQ(a,b)=0' -I"$root"
"$cxx" "$@" -c "$root/fft/trig.cpp" -o "$dir/trig.o"
"$cxx" "$@" -c "$root/tests/trig_digest.cpp" -o "$dir/trig_digest.o"
musl-gcc -static "$dir/trig_digest.o" "$dir/trig.o" -o "$dir/trig_digest_musl"
"$glibc_build" > "$dir/glibc.txt"
"$dir/trig_digest_musl" > "$dir/musl.txt"
cat "$dir/musl.txt"
diff "$dir/glibc.txt" "$dir/musl.txt"
echo "musl and glibc builds give the same factors"
