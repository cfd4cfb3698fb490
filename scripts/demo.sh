#!/bin/sh
# Shows Pagrel on a machine without a display: builds it, runs a scripted tour headless (boot,
# menu, the guide PDF paged and zoomed, the toolbar, Contents, the text guide in two sizes, the
# colour chooser) on a fresh copy of the program folder, and writes the tour's snapshots and a
# labelled contact sheet, build/demo/tour.png. Extra arguments go to cmake's configure step.
set -e
cd "$(dirname "$0")/.."
./scripts/install-deps.sh
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo "$@" >/dev/null
cmake --build build -j"$(nproc)" --target pagrel

demo="$(pwd)/build/demo"
rm -rf "$demo"
mkdir -p "$demo/stick/PSP/GAME"
# A first start: the program folder as the build made it, nothing of an earlier run.
cp -r build/stick/PSP/GAME/PAGREL "$demo/stick/PSP/GAME/"
rm -f "$demo/stick/PSP/GAME/PAGREL/user.xml" "$demo/stick/PSP/GAME/PAGREL/bookmark.xml" \
      "$demo/stick/PSP/GAME/PAGREL/log.txt"

# Each step: the buttons held for a number of samples, then a snapshot with its label.
labels=""
shot() {
    echo "snap $demo/$1.png"
    labels="$labels|$1=$2"
}
press() {  # BUTTON [TIMES]
    i=0
    while [ "$i" -lt "${2:-1}" ]; do echo "1 $1"; echo "1"; i=$((i + 1)); done
}
tour() {
    echo "2"
    press cross; shot 01-boot "Boot: the logo"
    press start; shot 02-menu "Start: the main menu"
    press circle; shot 03-chooser "Open file: the program folder"
    press circle; echo "3"; shot 04-guide-page1 "Pagrel guide.pdf, page 1"
    press triangle; echo "80"; shot 05-guide-page2 "Triangle: page 2, the buttons"
    press rtrigger 3; echo "80"; shot 06-guide-zoomed "R trigger three times: zoom 1.3x"
    press ltrigger 3; echo "80"
    press select; press right; shot 07-toolbar "Select, Right: the toolbar's pages menu"
    press up 5; press circle; echo "3"; shot 08-contents "Contents: the guide's outline"
    press down 2; press circle; echo "80"; shot 09-contents-entry "A chapter picked in Contents"
    press start; press circle; press down; press circle; echo "130"; shot 10-text "Pagrel guide.txt"
    press rtrigger 4; echo "3"; shot 11-text-larger "R trigger four times: larger text"
    press start; press down 2; press circle; press down 5; press circle
    echo "30 down"; echo "1"; shot 12-colour-chooser "Options, foreground colour: the colour chooser"
}
tour > "$demo/tour.script"
printf '%s\n' "$labels" | tr '|' '\n' | sed '/^$/d' > "$demo/labels"

start=$(date +%s)
PAGREL_HEADLESS=1 PAGREL_MS0="$demo/stick" PAGREL_INPUT="$demo/tour.script" \
    "$demo/stick/PSP/GAME/PAGREL/pagrel" > "$demo/run.log" 2>&1 || {
    echo "demo.sh: the tour failed; see $demo/run.log" >&2
    exit 1
}

# The contact sheet: every snapshot under its label, four to a row.
set --
while IFS='=' read -r name label; do
    set -- "$@" -label "$label" "$demo/$name.png"
done < "$demo/labels"
montage -font DejaVu-Sans -pointsize 13 -background '#202020' -fill '#e0e0e0' \
    -geometry 480x272+8+8 -tile 4x "$@" "$demo/tour.png"
echo "demo.sh: $(($(date +%s) - start)) s; snapshots and the contact sheet build/demo/tour.png written"
