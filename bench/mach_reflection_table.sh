#!/bin/bash
# The table of shock reflections over the wedge and the cone: every Mach
# number of MACHS at every angle of ANGLES (1-degree steps across each grid
# switch and over the angles the grids of 45 and 50 serve, 5 elsewhere) at
# resolution LEVEL, JOBS at a time; one output line of qelta_mach_reflection
# per run, sorted, into OUT.
#   bench/mach_reflection_table.sh OUT [LEVEL] [JOBS] [BINARY] [extra arguments...]
set -u
OUT=$1
LEVEL=${2:-4}
JOBS=${3:-4}
BIN=${4:-$(dirname "$0")/../build/bin/qelta_mach_reflection}
shift $(( $# < 4 ? $# : 4 ))
EXTRA="$*"
MACHS=${MACHS:-"2 4 6 8 10"}
CASES=${CASES:-"2 4"}
ANGLES=${ANGLES:-"0 2 3 5 7 8 10 12 13 15 17 18 20 22 23 25 27 28 30 32 33 35 37 38 40 41 42 43 44 45 46 47 48 49 50 51 52 53 55 57 58 60 62 63 65 67 68 70 72 73 75 77 78 80 82 83 85 87 88 90"}
export BIN LEVEL EXTRA
for c in $CASES; do for m in $MACHS; do for a in $ANGLES; do echo "case=$c mach=$m angle=$a"; done; done; done |
    xargs -P "$JOBS" -I{} bash -c '"$BIN" {} level=$LEVEL $EXTRA 2>/dev/null | tail -1' |
    sort -t= -k2,2n -k3,3n -k4,4n > "$OUT"
