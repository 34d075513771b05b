#!/usr/bin/env bash
# scripts/run with a stand-in cmake and program: it builds the program's
# target alone, copies into the working directory only the data files that
# are missing there (a user's edits and the library's own files stay), and
# starts the program in that directory.
#
#   bash tests/scripts/run_test.sh SOURCE_DIR
set -euo pipefail
root=$1
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
fail() {
  echo "FAILED: $*" >&2
  exit 1
}

mkdir -p "$tmp/bin" "$tmp/build/bin" "$tmp/work/grid"
cat > "$tmp/bin/cmake" <<'END'
#!/usr/bin/env bash
echo "$*" >> "$CMAKE_LOG"
END
cat > "$tmp/build/bin/Vorlantic" <<'END'
#!/usr/bin/env bash
pwd -P > "$STARTED_IN"
END
chmod +x "$tmp/bin/cmake" "$tmp/build/bin/Vorlantic"
work=$tmp/work
printf 'an edited control file\n' > "$work/control.dat"
printf 'a grid the library converted\n' > "$work/grid/converted.dat"

export CMAKE_LOG=$tmp/cmake.log STARTED_IN=$tmp/started PATH="$tmp/bin:$PATH"
export VORLANTIC_WORKDIR=$work VORLANTIC_BUILD_DIR=$tmp/build
for start in 1 2; do
  bash "$root/scripts/run" > "$tmp/out" 2>&1 || { cat "$tmp/out"; fail "scripts/run, start $start"; }
  [ "$(cat "$work/control.dat")" = "an edited control file" ] || fail "start $start overwrote control.dat"
  [ "$(cat "$work/grid/converted.dat")" = "a grid the library converted" ] || fail "start $start lost a file"
  # Every other data file is there as shipped (lang.txt is edited after the
  # first start).
  (cd "$root/data" && find . -type f) | while read -r file; do
    [ "$file" = ./control.dat ] && continue
    [ "$file" = ./lang.txt ] && [ "$start" = 2 ] && continue
    cmp -s "$root/data/$file" "$work/$file" || fail "start $start: $file missing or not the shipped one"
  done
  [ "$(cat "$tmp/started")" = "$(cd "$work" && pwd -P)" ] || fail "the program did not start in $work"
  printf 'an edited text table\n' > "$work/lang.txt"
done
[ "$(cat "$work/lang.txt")" = "an edited text table" ] || fail "lang.txt overwritten"

# Built: the program's target only.
grep -q -- "--build .* --target Vorlantic" "$CMAKE_LOG" || fail "no build of the program: $(cat "$CMAKE_LOG")"
if grep -- "--build" "$CMAKE_LOG" | grep -v -q -- "--target Vorlantic"; then
  fail "a build of more than the program: $(cat "$CMAKE_LOG")"
fi
echo "scripts/run: the program alone built, missing data files copied, the user's kept"
