#!/bin/sh
# Usage: debian-source.sh FOLDER NAME...
#
# Unpacks Debian's source packages NAME... (the versions of the machine's archives) into
# FOLDER/NAME, each made anew. apt runs with a private state and a private list of the machine's
# archives with their sources, so the machine's own package lists and source list stay as they
# are.
set -e
folder="$1"
shift
apt_dir="$folder/.apt"
rm -rf "$apt_dir"
mkdir -p "$apt_dir/state/lists/partial" "$apt_dir/cache/archives/partial" "$apt_dir/sources" "$apt_dir/get"
: > "$apt_dir/state/status"
for f in /etc/apt/sources.list.d/*.sources; do
    [ -f "$f" ] && sed 's/^Types:.*/Types: deb-src/' "$f" > "$apt_dir/sources/$(basename "$f")"
done
if [ -f /etc/apt/sources.list ]; then
    sed -n 's/^deb \(.*\)/deb-src \1/p' /etc/apt/sources.list > "$apt_dir/sources/machine.list"
fi
opts="-o APT::Sandbox::User=root -o Dir::State=$apt_dir/state -o Dir::State::status=$apt_dir/state/status
    -o Dir::Cache=$apt_dir/cache -o Dir::Etc::SourceList=/dev/null -o Dir::Etc::SourceParts=$apt_dir/sources
    -o Debug::NoLocking=1"
# shellcheck disable=SC2086
apt-get $opts update -qq
for name in "$@"; do
    rm -rf "${folder:?}/$name"
    # shellcheck disable=SC2086
    (cd "$apt_dir/get" && apt-get $opts source -qq --download-only "$name")
    dpkg-source --no-check --no-copy -x "$apt_dir/get/$name"_*.dsc "$folder/$name" >/dev/null
done
rm -rf "$apt_dir"
