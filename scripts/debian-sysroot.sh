#!/bin/sh
# Usage: debian-sysroot.sh ARCH ROOT "DEV_PACKAGES" "RUNTIME_PACKAGES"
#
# Unpacks Debian's packages of another architecture into the folder ROOT, for a cross build and
# for running its binaries: DEV_PACKAGES as they are (headers and link-time files), and
# RUNTIME_PACKAGES with everything they depend on. Nothing is installed on the machine: apt runs
# with a private state and only ARCH, so the machine's package lists and configuration of
# architectures stay as they are. A complete folder is kept for the next run and made anew only
# when the lists change.
set -e
arch="$1"
root="$2"
dev_packages="$3"
runtime_packages="$4"
apt_dir="$root.apt"

stamp="$(echo "$dev_packages $runtime_packages" | tr -s ' \n' '  ')"
if [ -f "$root/.complete" ] && [ "$(cat "$root/.complete")" = "$stamp" ]; then
    exit 0
fi

echo "Unpacking Debian's $arch packages into $root"
rm -rf "$root" "$apt_dir"
mkdir -p "$apt_dir/state/lists/partial" "$apt_dir/cache/archives/partial" "$apt_dir/debs" "$root"
: > "$apt_dir/state/status"
APT_OPTS="-o APT::Sandbox::User=root -o APT::Architecture=$arch -o APT::Architectures::=$arch -o Dir::State=$apt_dir/state
    -o Dir::State::status=$apt_dir/state/status -o Dir::Cache=$apt_dir/cache -o Debug::NoLocking=1"
# shellcheck disable=SC2086
apt-get $APT_OPTS update -qq
# shellcheck disable=SC2086
runtime="$(apt-cache $APT_OPTS depends --recurse --no-recommends --no-suggests --no-conflicts \
    --no-breaks --no-replaces --no-enhances --no-pre-depends $runtime_packages |
    grep -v '^[ <]' | sort -u)"
# shellcheck disable=SC2086
(cd "$apt_dir/debs" && apt-get $APT_OPTS download -qq $dev_packages $runtime)
for deb in "$apt_dir/debs"/*.deb; do
    dpkg-deb -x "$deb" "$root"
done
# Absolute links (libz.so -> /lib/ARCH-linux-gnu/...) point into the machine: point them into
# the sysroot instead.
find "$root" -type l | while read -r link; do
    target="$(readlink "$link")"
    case "$target" in
        /*) ln -sfn "$root$target" "$link" ;;
    esac
done
rm -rf "$apt_dir"
echo "$stamp" > "$root/.complete"
