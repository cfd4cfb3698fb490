#!/bin/sh
# Builds the hand-run benchmarks in build-bench/ (a release build) and runs them: the PDF view
# against a bare MuPDF (page turns, opening a long PDF, reflowing a page), the page view on EPUB
# books (turn, text size, opening), a frame of the graphics stand-in, the text view's opening
# and memory, the text layout engine, and the idle window's share of a core. Prints one table
# of ratios, each against a bare baseline measured in the same run (medians of interleaved
# repetitions, CPU time).
#
# BENCH_REPS sets the repetitions (default 5); BENCH_FILTER is passed to --benchmark_filter, and
# leaves out the idle window and the benchmarks that print their own tables, which it cannot
# pick from.
set -e
cd "$(dirname "$0")/.."
./scripts/install-deps.sh

# benchmark-deps: the two PDF manuals Debian ships, mutool to merge the second into a long one,
# Debian's Japanese reference card for reflow in a script the built-in font lacks, Xvfb for the
# idle window.
BENCH_PACKAGES="shared-mime-info libtasn1-doc debian-refcard mupdf-tools xvfb"
missing=""
for p in $BENCH_PACKAGES; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
        missing="$missing $p"
    fi
done
if [ -n "$missing" ]; then
    SUDO=""
    if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
    $SUDO apt-get update -qq
    DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends $missing
fi

cmake -S . -B build-bench -DCMAKE_BUILD_TYPE=Release -DPAGREL_BENCHMARKS=ON -DPAGREL_TEST_DIRS=none >/dev/null
targets="pdf_bench epub_bench pdfopen_bench pdfreflow_bench search_bench frame_bench textmem_bench textlayout_bench idleloop pagrel"
# Benchmarks that print a table of their own.
own=""
if [ -z "$BENCH_FILTER" ]; then
    for f in benchmarks/*_hand.cpp; do
        [ -f "$f" ] && own="$own $(basename "$f" .cpp)"
    done
fi
cmake --build build-bench -j4 --target $targets $own >/dev/null

mime=/usr/share/doc/shared-mime-info/shared-mime-info-spec.pdf
tasn=/usr/share/doc/libtasn1-doc/libtasn1.pdf
merged=build/libtasn1-x28.pdf
mkdir -p build
if [ ! -s "$merged" ]; then
    # 28 copies of the 36-page manual: 1,008 pages.
    set --
    for i in $(seq 28); do set -- "$@" "$tasn"; done
    mutool merge -o "$merged" "$@"
fi

refcard=build/refcard-ja-a4.pdf
if [ ! -s "$refcard" ]; then
    gzip -dc /usr/share/doc/debian-refcard/refcard-ja-a4.pdf.gz >"$refcard"
fi

out=build-bench/results
mkdir -p "$out"
reps="${BENCH_REPS:-5}"
run() {
    name="$1"
    shift
    echo "running $name..." >&2
    PAGREL_HEADLESS=1 "$@" --benchmark_repetitions="$reps" --benchmark_enable_random_interleaving=true \
        --benchmark_report_aggregates_only=true --benchmark_format=csv \
        ${BENCH_FILTER:+--benchmark_filter="$BENCH_FILTER"} >"$out/$name.csv" 2>"$out/$name.log"
}
PAGREL_BENCH_PDFS="$mime:$tasn:$merged" run pdf build-bench/benchmarks/pdf_bench
run epub build-bench/benchmarks/epub_bench
run pdfopen build-bench/benchmarks/pdfopen_bench
PAGREL_BENCH_JAPANESE="$refcard" run pdfreflow build-bench/benchmarks/pdfreflow_bench
PAGREL_BENCH_PDFS="$merged" run search build-bench/benchmarks/search_bench
run frame build-bench/benchmarks/frame_bench
run textmem build-bench/benchmarks/textmem_bench
run textlayout build-bench/benchmarks/textlayout_bench
for b in $own; do
    echo "running $b..." >&2
    PAGREL_HEADLESS=1 "build-bench/benchmarks/$b" >"$out/$b.txt" 2>&1
done

# The idle window: the program on its main menu in a window of a virtual X server, nothing
# pressed, its CPU time over ten seconds after two to settle, against a bare loop that only
# wakes at 60 Hz, measured the same way. CPU time is the scheduler's, in nanoseconds, summed
# over the threads.
idle=""
bareIdle=""
cpuNanos() { cat /proc/"$1"/task/*/schedstat 2>/dev/null | awk '{ sum += $1 } END { print sum + 0 }'; }
shareOfCore() {
    if [ -r "/proc/$1/stat" ]; then
        n0=$(cpuNanos "$1")
        sleep 10
        n1=$(cpuNanos "$1")
        awk -v a="$n0" -v b="$n1" 'BEGIN { printf "%.3f", (b - a) / 1e9 / 10 * 100 }'
    fi
}
if [ -z "$BENCH_FILTER" ] && command -v Xvfb >/dev/null; then
    echo "measuring the idle window..." >&2
    stick=$(mktemp -d)
    display=:$((90 + $$ % 100))
    Xvfb "$display" -screen 0 1024x768x24 -nolisten tcp >/dev/null 2>&1 &
    xpid=$!
    sleep 1
    DISPLAY="$display" PAGREL_MS0="$stick" ./build-bench/stick/PSP/GAME/PAGREL/pagrel >/dev/null 2>&1 &
    ppid_=$!
    sleep 2
    idle=$(shareOfCore "$ppid_")
    kill "$ppid_" 2>/dev/null || true
    wait "$ppid_" 2>/dev/null || true
    kill "$xpid" 2>/dev/null || true
    wait "$xpid" 2>/dev/null || true
    rm -rf "$stick"
    ./build-bench/benchmarks/idleloop 14 &
    lpid=$!
    sleep 2
    bareIdle=$(shareOfCore "$lpid")
    wait "$lpid" 2>/dev/null || true
fi

# One row per case and baseline: a benchmark named group/subject/case is set against every
# group/bare…/case of the same run.
echo "| Benchmark | Case | Pagrel ms | Baseline | Baseline ms | Ratio | Pagrel peak MiB | Baseline peak MiB | Pagrel allocs | Baseline allocs |"
echo "|---|---|---:|---|---:|---:|---:|---:|---:|---:|"
(cat "$out"/pdf.csv "$out"/epub.csv "$out"/pdfopen.csv "$out"/pdfreflow.csv "$out"/search.csv "$out"/frame.csv "$out"/textmem.csv "$out"/textlayout.csv | awk -F, -v idle="$idle" '
function ms(t, unit) {
    if (unit == "ns") return t / 1e6
    if (unit == "us") return t / 1e3
    if (unit == "s") return t * 1e3
    return t
}
/^name,/ {
    delete column
    for (i = 1; i <= NF; i++) {
        gsub(/"/, "", $i)
        column[$i] = i
    }
    next
}
/_median"?,/ {
    name = $1
    gsub(/"/, "", name)
    sub(/_median$/, "", name)
    sub(/\/iterations:[0-9]+$/, "", name)
    # Cases of the text layout engine: opening against its bare iconv, a held button's frame
    # against a bare clear of the page, the other steps alone.
    if (name ~ /^BM_/) {
        split(name, part, "/")
        text = part[2] == "1" ? "utf8" : "cp1251"
        if (part[1] == "BM_IconvBaseline") name = "textlayout/bareIconv/" text
        else if (part[1] == "BM_OpenWithFirstPage") name = "textlayout/open/" text
        else if (part[1] == "BM_BareClear") name = "textframe/bareClear/" text
        else if (part[1] == "BM_LineDownAndDraw") name = "textframe/lineDown/" text
        else name = "textlayout-step/" substr(part[1], 4) "/" text
    }
    # Opening a 1,000-page PDF with an outline: the view opening against a bare open and a bare
    # open with its first page; its contents against a bare outline.
    if (name == "BareMuPDFOpen") name = "open/bare/1000-pages"
    else if (name == "BareOpenAndFirstPage") name = "open/bareFirstPage/1000-pages"
    else if (name == "PagrelOpen") name = "open/view/1000-pages"
    else if (name == "BareOpenAndOutline") name = "contents/bareOutline/1000-pages"
    else if (name == "PagrelOpenAndContents") name = "contents/view/1000-pages"
    # Reflowing a page (extraction, layout and drawing, or without the drawing) against the
    # bare text extraction of MuPDF on the same page.
    if (name ~ /^(BareExtraction|Reflow)\//) {
        split(name, part, "/")
        doc = part[2] == "0" ? "shared-mime-info-spec" : part[2] == "1" ? "libtasn1" : part[2] == "2" ? "book-1000" : "refcard-ja"
        if (part[1] == "BareExtraction") name = "reflow/bareExtraction/" doc
        else name = "reflow/" (part[3] == "1" ? "view" : "viewUndrawn") "/" doc
    }
    if (!(name in time)) order[++count] = name
    time[name] = ms($column["cpu_time"], $column["time_unit"])
    peak[name] = ("peak_MiB" in column) ? $column["peak_MiB"] : ""
    allocs[name] = ("allocs" in column) ? $column["allocs"] : ""
}
function group(n) { return substr(n, 1, index(n, "/") - 1) }
function subject(n,   rest) { rest = substr(n, index(n, "/") + 1); i = index(rest, "/"); return i ? substr(rest, 1, i - 1) : rest }
function tail(n,   rest) { rest = substr(n, index(n, "/") + 1); i = index(rest, "/"); return i ? substr(rest, i + 1) : "" }
END {
    for (k = 1; k <= count; k++) {
        n = order[k]
        if (subject(n) ~ /^bare/) continue
        paired = 0
        for (j = 1; j <= count; j++) {
            b = order[j]
            if (group(b) != group(n) || tail(b) != tail(n) || subject(b) !~ /^bare/) continue
            paired = 1
            printf "| %s/%s | %s | %.3f | %s | %.3f | %.2f | %s | %s | %s | %s |\n", group(n), subject(n), tail(n), time[n], subject(b), time[b], time[n] / time[b], \
                peak[n] == "" ? "" : sprintf("%.2f", peak[n]), peak[b] == "" ? "" : sprintf("%.2f", peak[b]), \
                allocs[n] == "" ? "" : sprintf("%.0f", allocs[n]), allocs[b] == "" ? "" : sprintf("%.0f", allocs[b])
        }
        if (!paired) printf "| %s/%s | %s | %.3f | | | | %s | | | |\n", group(n), subject(n), tail(n), time[n], peak[n] == "" ? "" : sprintf("%.2f", peak[n])
    }
}' | sort -t'|' -k2,2 -k3,3 -k5,5)
if [ -n "$idle" ]; then
    printf '\nIdle window on the main menu: %s %% of a core; a bare loop waking at 60 Hz: %s %%.\n' "$idle" "$bareIdle"
fi
for b in $own; do
    printf '\n%s:\n\n' "$b"
    sed 's/^/    /' "$out/$b.txt"
done
