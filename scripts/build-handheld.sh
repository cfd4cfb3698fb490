#!/bin/sh
# Usage: build-handheld.sh [TARGET...]   (default: pagrel)
#
# Builds Pagrel for the handheld's processor (32-bit little-endian MIPS) in build-handheld/, with
# the libraries linked in as the handheld's program image has them: MuPDF without its large
# built-in fonts and without JavaScript, HarfBuzz, FreeType and the others, and the C++ runtime
# (scripts/handheld-sysroot.sh makes them, once, in the cache folder PAGREL_CACHE). Then prints
# the stripped image's size with its largest parts, and the largest stack frames of the
# program's own code, of which none may pass 4 KiB. The stand-in (host/) is in the image too, as
# the system's libraries would be on the handheld; the C library and SDL stay shared, and what
# the C library's part would weigh linked in is measured and added.
set -e
cd "$(dirname "$0")/.."
top="$(pwd)"
jobs="${PAGREL_JOBS:-$(nproc)}"
build="$top/build-handheld"
triplet=mipsel-linux-gnu
FRAME_LIMIT=4096
# The handheld leaves the program 24 MiB: at least 16 of them stay for documents.
IMAGE_LIMIT=8388608
# Program functions whose frames still pass the limit until they are mended elsewhere: a regular
# expression of their names, empty when there are none.
FRAMES_UNTIL_FIXED=''

./scripts/install-deps.sh
root="$(./scripts/handheld-sysroot.sh)"
home="$(dirname "$root")"

# CMake keeps the libraries it found: a folder configured against another sysroot starts anew.
if [ -f "$build/CMakeCache.txt" ] && ! grep -q "^PAGREL_SYSROOT:[A-Z]*=$root\$" "$build/CMakeCache.txt"; then
    rm -rf "$build"
fi
cmake -S . -B "$build" -DCMAKE_TOOLCHAIN_FILE="$top/cmake/mipsel-linux.cmake" -DPAGREL_SYSROOT="$root" \
    -DCMAKE_BUILD_TYPE=Release >/dev/null
if [ $# -eq 0 ]; then set -- pagrel; fi
for target in "$@"; do
    cmake --build "$build" -j"$jobs" --target "$target"
done

# The image's parts, from a map of its link: the program's link again, writing one.
link="$(find "$build" -path '*/CMakeFiles/pagrel.dir/link.txt' -not -path '*/tools-host/*' | head -1)"
link_dir="$(dirname "$(dirname "$(dirname "$link")")")"
(cd "$link_dir" && sh -c "$(cat "$link") -Wl,-Map=$build/pagrel.map")
program="$(find "$build/stick" -name pagrel -type f | head -1)"
image="$build/pagrel.image"
"$triplet-strip" -o "$image" "$program"

# What the C library's part would weigh linked in: a program that takes, from the C library's
# archives, every function and variable the image asks the shared C library for.
"$triplet-nm" -D --undefined-only "$program" | awk '$1 == "U" {print $2}' | sed 's/@.*//' | grep -v '^SDL_' | sort -u |
    awk '/^[A-Za-z_][A-Za-z0-9_]*$/ { printf "extern char %s[];\n", $1; names = names "    " $1 ",\n" }
         END { printf "void* const pagrel_wanted[] = {\n%s};\nint main(void) { return pagrel_wanted[0] != 0; }\n", names }' \
    > "$build/libc-part.c"
"$triplet-gcc" -static -no-pie -Wl,--gc-sections -w -o "$build/libc-part" "$build/libc-part.c"
"$triplet-strip" "$build/libc-part"

kib() { echo "$1" | awk '{ printf "%.0f KiB", $1 / 1024 }'; }
# The shared C library's loader needs tables in the image that a static one has not.
loader_bytes="$("$triplet-size" -A "$image" | awk '$1 ~ /^\.(dynsym|dynstr|hash|gnu\.hash|gnu\.version|gnu\.version_r|rel\.dyn|got|MIPS\.stubs|dynamic|interp)$/ { n += $2 } END { print n + 0 }')"
image_bytes="$(wc -c < "$image")"
libc_bytes="$(wc -c < "$build/libc-part")"
# A library Debian ships without an archive stays shared: it is counted whole.
shared_bytes=0
shared_names=""
for name in $("$triplet-readelf" -d "$program" | sed -n 's/.*(NEEDED).*\[\(.*\)\]/\1/p'); do
    case "$name" in ld.so.*|libc.so.*|libm.so.*|libpthread.so.*|libdl.so.*|librt.so.*|libSDL2-*) continue ;; esac
    file="$(find "$root/usr/lib" "$root/lib" -name "$name" | head -1)"
    if [ -z "$file" ]; then
        echo "The image needs $name, which the sysroot does not have" >&2
        exit 1
    fi
    "$triplet-strip" -o "$build/shared-part" "$file"
    shared_bytes=$((shared_bytes + $(wc -c < "$build/shared-part")))
    shared_names="$shared_names $name"
done
whole_bytes=$((image_bytes - loader_bytes + libc_bytes + shared_bytes))
echo
echo "Program image (stripped, MIPS): $image_bytes bytes ($(kib "$image_bytes")), $image"
echo "  less the tables of the shared C library's loader: $(kib "$loader_bytes")"
echo "  plus the C library linked in: $(kib "$libc_bytes") (a static program taking what the image calls from it)"
if [ -n "$shared_names" ]; then
    echo "  plus the shared libraries without an archive, whole:$shared_names, $(kib "$shared_bytes")"
fi
echo "  the whole static image: $whole_bytes bytes ($(kib "$whole_bytes")); at most $IMAGE_LIMIT allowed"
"$triplet-size" -A "$image" | awk '$1 == ".bss" || $1 == ".sbss" { bss += $2 }
    END { printf "  zeroed memory it takes besides when loaded: %.0f KiB\n", bss / 1024 }'
echo "Largest parts (code and data, by library):"
awk -v top="$top/" '
    # Output sections whose bytes are in the file, less the loader tables; the map lists them
    # after the archive members it took and the sections it dropped.
    /^Linker script and memory map/ { mapped = 1 }
    !mapped { next }
    /^\.[A-Za-z_.0-9]+([ \t]|$)/ { section = $1; counted = (section !~ /^\.(bss|sbss|tbss|debug|comment|stab|mdebug|pdr|gnu|MIPS|reginfo|dyn|hash|rel|got|interp)/) }
    !counted { next }
    # An input section: "NAME ADDRESS SIZE FILE", or "ADDRESS SIZE FILE" after a long name.
    /^ [^ *]/ && NF >= 4 && $2 ~ /^0x/ && $3 ~ /^0x/ { add(hex($3), $4); next }
    /^                0x/ && NF >= 3 && $2 ~ /^0x/ { add(hex($2), $3); next }
    function hex(s,    i, v) {
        s = tolower(substr(s, 3))
        for (i = 1; i <= length(s); i++) v = v * 16 + index("0123456789abcdef", substr(s, i, 1)) - 1
        return v
    }
    function add(size, file,    name) {
        if (size == 0) return
        name = file
        if (file ~ /libmupdf\.a\(.*\.cff\.o\)/) name = "MuPDF: the 14 standard PDF fonts"
        else if (file ~ /libmupdf\.a\(/) name = "MuPDF"
        else if (file ~ /libmupdf-third\.a\(/) name = "MuPDF: its own third-party code"
        else if (file ~ /libpagrel_res_[^\/]*\.a\(/) name = "Pagrel: built-in fonts and pictures (resources/)"
        else if (file ~ /libpagrel_(host|host_main|pngwriter)\.a\(/) name = "the stand-in (host/), the system on the handheld"
        else if (file ~ /libpagrel_[^\/]*\.a\(/ || file ~ /^CMakeFiles\//) name = "Pagrel: its own code"
        else if (file ~ /\.a\(/) { sub(/\(.*/, "", name); sub(/.*\//, "", name) }
        else name = "start-up code"
        bytes[name] += size
    }
    END { for (n in bytes) printf "%10.0f KiB  %s\n", bytes[n] / 1024, n }
' "$build/pagrel.map" | sort -rn | head -16

echo "Largest stack frames of the program's own code (bytes; the stand-in, tests and tools left out):"
frames="$build/program-frames.txt"
find "$build" -name '*.su' -not -path '*/tools-host/*' -exec cat {} + |
    awk -F '\t' -v top="$top/" 'index($1, top) == 1 {
        path = substr($1, length(top) + 1)
        if (path ~ /^(host|tests|tools|benchmarks|fuzz)\// ) next
        printf "%8d  %s  %s\n", $2, $3, path }' | sort -rn | uniq > "$frames"
head -8 "$frames"
echo "Largest stack frames of MuPDF and HarfBuzz:"
find "$home/stack-usage" -name '*.su' -exec cat {} + |
    awk -F '\t' '{ where = $1; sub(/^.*\/src\//, "", where); printf "%8d  %s  %s\n", $2, $3, where }' |
    sort -rn | head -5

over="$(awk -v limit="$FRAME_LIMIT" '$1 > limit' "$frames")"
if [ -n "$FRAMES_UNTIL_FIXED" ]; then
    over="$(echo "$over" | grep -Ev "$FRAMES_UNTIL_FIXED" || true)"
    echo "Frames over $FRAME_LIMIT bytes left alone until mended: $FRAMES_UNTIL_FIXED"
fi
failed=0
if [ -n "$over" ]; then
    echo "Program frames over $FRAME_LIMIT bytes, which the handheld's small stacks cannot afford:" >&2
    echo "$over" >&2
    failed=1
fi
if [ "$whole_bytes" -gt "$IMAGE_LIMIT" ]; then
    echo "The whole static image, $whole_bytes bytes, is larger than the $IMAGE_LIMIT allowed" >&2
    failed=1
fi
exit "$failed"
