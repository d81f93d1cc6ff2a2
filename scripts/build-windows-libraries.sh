#!/usr/bin/env bash
# Builds the libraries the Windows programs and tests link, as static
# libraries for x86_64-w64-mingw32, from Debian's own source packages of
# the versions this machine's Linux build uses (so both write the same
# bytes): zlib and libpng for PNG files, giflib for the simulator's
# recordings, GMP for the tests' exact arithmetic. Debian ships none of
# them built for Windows. Installs into DIR/include and DIR/lib; a second
# run with the same versions does nothing.
#   scripts/build-windows-libraries.sh DIR
set -euo pipefail
dir=$(realpath -m "${1:?usage: $0 DIR}")
mkdir -p "$dir"
exec 9>"$dir/.lock"
flock 9

# The source package and version behind each library installed here.
declare -A binary=([zlib]=zlib1g [libpng1.6]=libpng16-16 [giflib]=libgif7 [gmp]=libgmp10)
sources=()
for package in zlib libpng1.6 giflib gmp; do
  version=$(dpkg-query -W -f='${source:Version}' "${binary[$package]}:$(dpkg --print-architecture)")
  sources+=("$package=$version")
done
stamp="$dir/built-$(printf '%s\n' "${sources[@]}" | sha256sum | cut -c1-16)"
[ -e "$stamp" ] && exit 0
# What was built is kept for the same versions, found again from another
# clone of the tree: in ATTRACTOR_WINDOWS_LIBRARIES_CACHE, or
# ~/.cache/attractor-windows-libraries.
kept=${ATTRACTOR_WINDOWS_LIBRARIES_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/attractor-windows-libraries}/$(basename "$stamp")
if [ -d "$kept/include" ] && [ -d "$kept/lib" ]; then
  rm -rf "$dir/include" "$dir/lib" "$dir"/built-*
  cp -r "$kept/include" "$kept/lib" "$dir/"
  touch "$stamp"
  exit 0
fi

host=x86_64-w64-mingw32
cc="$host-gcc-posix"
ar="$host-ar"
jobs=$(( $(nproc) < 8 ? $(nproc) : 8 ))
rm -rf "$dir/src" "$dir/include" "$dir/lib" "$dir"/built-*
mkdir -p "$dir/src" "$dir/include" "$dir/lib"
cd "$dir/src"
# The archive keeps only the newest version of a suite's package: where a
# newer one has replaced this machine's, that one is built (and the
# comparison with the Linux build shows whether it writes other bytes).
for source in "${sources[@]}"; do
  if ! apt-get source -qq "$source" >/dev/null 2>&1; then
    echo "build-windows-libraries.sh: $source is no longer in the archive; building its newest version" >&2
    apt-get source -qq "${source%%=*}" >/dev/null
  fi
done

# static_library NAME FLAGS... -- SOURCES...: compiles and archives.
static_library() {
  local name=$1 flags=() objects=()
  shift
  while [ "$1" != "--" ]; do flags+=("$1"); shift; done
  shift
  mkdir -p "obj-$name"
  for source in "$@"; do
    local object="obj-$name/$(basename "$source" .c).o"
    "$cc" -O2 "${flags[@]}" -c "$source" -o "$object" &
    objects+=("$object")
  done
  wait
  "$ar" rcs "$dir/lib/lib$name.a" "${objects[@]}"
}

(cd zlib-*/ &&
  static_library z -- adler32.c compress.c crc32.c deflate.c gzclose.c gzlib.c gzread.c gzwrite.c \
    infback.c inffast.c inflate.c inftrees.c trees.c uncompr.c zutil.c &&
  cp zlib.h zconf.h "$dir/include/")

(cd libpng1.6-*/ &&
  cp scripts/pnglibconf.h.prebuilt pnglibconf.h &&
  static_library png16 -I. -I"$dir/include" -- png.c pngerror.c pngget.c pngmem.c pngpread.c pngread.c \
    pngrio.c pngrtran.c pngrutil.c pngset.c pngtrans.c pngwio.c pngwrite.c pngwtran.c pngwutil.c &&
  cp png.h pngconf.h pnglibconf.h "$dir/include/")

(cd giflib-*/ &&
  static_library gif -- dgif_lib.c egif_lib.c gifalloc.c gif_err.c gif_font.c gif_hash.c \
    openbsd-reallocarray.c quantize.c &&
  cp gif_lib.h "$dir/include/")

# Debian's source leaves out the manual, which the released configure
# script still names: an empty folder stands in for it.
(cd gmp-*/ &&
  mkdir -p doc && printf 'all:\n.DEFAULT:\n\t@:\n' >doc/Makefile.in &&
  ./configure -q --host="$host" CC="$cc" --disable-shared --enable-static --prefix="$dir/gmp" >/dev/null &&
  make -s -j"$jobs" >/dev/null && make -s install >/dev/null &&
  cp "$dir/gmp/include/gmp.h" "$dir/include/" && cp "$dir/gmp/lib/libgmp.a" "$dir/lib/")

# Only the libraries and headers are kept, here and for other clones (put
# in place whole, by a rename).
rm -rf "$dir/src" "$dir/gmp"
mkdir -p "$(dirname "$kept")"
part=$(mktemp -d "$kept.XXXXXX")
cp -r "$dir/include" "$dir/lib" "$part/"
mv -T "$part" "$kept" 2>/dev/null || rm -rf "$part"
touch "$stamp"
