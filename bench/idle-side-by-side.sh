#!/usr/bin/env bash
# Measures several idle programs at the same time, so that they share the
# machine's load: each run of bench/idle-window.sh starts together with the
# others in its round, and the rounds repeat. Prints each round, then per
# label the median of the rounds (ticks and wakeups a minute, and the
# wakeups of each thread name), with the load average at the start of each
# round.
#
#   bench/idle-side-by-side.sh ROUNDS SECONDS LABEL=BINARY:PAGE...
#   bench/idle-side-by-side.sh 3 60 htop=-:htop \
#       before=/work/main/build/default/App/quillmere:cpu \
#       after=build/default/App/quillmere:cpu
#
# PAGE is what idle-window.sh takes (a page, "none" for the tray alone, or
# "htop" with any BINARY).
set -euo pipefail

rounds=${1:?rounds}
seconds=${2:?seconds}
shift 2
here=$(cd "$(dirname "$0")" && pwd)
out=$(mktemp -d /tmp/idle-side-by-side.XXXXXX)
trap 'rm -rf "$out"' EXIT

for ((round = 1; round <= rounds; round++)); do
    read -r load _ </proc/loadavg
    echo "round $round (load $load)"
    runs=()
    for entry in "$@"; do
        label=${entry%%=*}
        rest=${entry#*=}
        binary=${rest%:*}
        page=${rest##*:}
        "$here/idle-window.sh" "$binary" "$page" "$seconds" >"$out/$round.$label" 2>&1 &
        runs+=($!)
    done
    for run in "${runs[@]}"; do
        wait "$run" || true
    done
    for entry in "$@"; do
        label=${entry%%=*}
        sed "s/^[^ ]*:/$label:/" "$out/$round.$label"
    done
done

echo "medians of $rounds rounds of $seconds s each, per minute:"
for entry in "$@"; do
    label=${entry%%=*}
    cat "$out"/*".$label" | awk -v label="$label" '
        function median(list,    n, a, i, j, t) {
            n = split(list, a, " ")
            for (i = 2; i <= n; i++) for (j = i; j > 1 && a[j - 1] + 0 > a[j] + 0; j--) {
                t = a[j]; a[j] = a[j - 1]; a[j - 1] = t
            }
            return n % 2 ? a[(n + 1) / 2] : int((a[n / 2] + a[n / 2 + 1]) / 2)
        }
        /ticks\/min/ { ticks = ticks " " $2; wakeups = wakeups " " $4; next }
        NF == 5 { byName[$1] = byName[$1] " " $4 }
        END {
            printf "%s: %d ticks/min, %d wakeups/min\n", label, median(ticks), median(wakeups)
            for (n in byName) printf "  %-24s %8d wakeups/min\n", n, median(byName[n]) | "sort -k2 -nr"
        }'
done
