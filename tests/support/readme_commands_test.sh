#!/bin/sh
# Runs the README's command blocks that a test can run as written: the
# configuration of the quick build (into a folder of its own: the tree's
# build folder is left alone), the conversion of the bundled sample in a
# folder laid out like the tree, and, with a private MariaDB server
# configured (MARIADB_TEST_*), the replay of that script with the values
# of the test server put in for HOST, PORT, USER and the password.
# Usage: readme_commands_test.sh SOURCE_DIR TARNBECK
set -u
source_dir=$1
tarnbeck=$2
readme=$source_dir/README.md
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

fail() {
  echo "FAIL: $*" >&2
  exit 1
}

# The command lines of the section under the heading: those inside ```
# fences and those indented by four blanks.
block() {
  awk -v heading="## $1" '
    $0 == heading { inside = 1; next }
    inside && /^## / { exit }
    inside && /^```/ { fence = !fence; next }
    inside && fence { print; next }
    inside && /^    [^ ]/ { sub(/^    /, ""); print }
  ' "$readme"
}

# Quick build: the configuration switches off what needs more than the
# console programs, and the build names both of them.
quick=$(block "Quick build of the two programs")
configure=$(printf '%s\n' "$quick" | grep '^cmake -S')
[ -n "$configure" ] || fail "no configure line in the quick build"
printf '%s\n' "$quick" | grep -q -- '--target tarnbeck plumvane' ||
  fail "the quick build does not name both programs"
(cd "$source_dir" && sh -c "$(printf '%s' "$configure" | sed "s| -B build| -B $work/quick|")") \
  >"$work/quick.log" 2>&1 || fail "the quick build's configuration failed: $(cat "$work/quick.log")"
for option in BUILD_WIZARD BUILD_TESTS BUILD_BENCHMARKS; do
  grep -q "^$option:BOOL=OFF" "$work/quick/CMakeCache.txt" || fail "the quick build leaves $option on"
done

# The bundled sample, converted from a folder laid out like the tree.
tree=$work/tree
mkdir -p "$tree/build/agent" "$tree/tests/fixtures"
ln -s "$tarnbeck" "$tree/build/agent/tarnbeck"
cp "$source_dir/tests/fixtures/sample.dmp" "$tree/tests/fixtures/"
convert=$(block "Convert the bundled sample" | grep '^build/agent/tarnbeck')
[ -n "$convert" ] || fail "no conversion command for the sample"
(cd "$tree" && sh -c "$convert") >"$work/convert.log" 2>&1 ||
  fail "the sample's conversion failed: $(cat "$work/convert.log")"
[ -s "$tree/sample.sql" ] || fail "the sample's conversion wrote no sample.sql"

# The replay, into the private server.
if [ -z "${MARIADB_TEST_HOST:-}" ]; then
  [ "${MARIADB_TEST_REQUIRED:-0}" = 1 ] && fail "no MariaDB test server configured"
  echo "the replay is left out: no MariaDB test server configured (MARIADB_TEST_*)"
  exit 0
fi
command -v mariadb >/dev/null 2>&1 || fail "no mariadb client installed"
database=readme_$$
cp "$tree/sample.sql" "$tree/$database.sql"
replay=$(block "Replaying a MySQL script" | grep '^mariadb' |
  sed -e "s/HOST/$MARIADB_TEST_HOST/g" -e "s/PORT/$MARIADB_TEST_PORT/g" \
    -e "s/USER/$MARIADB_TEST_USER/g" -e "s/ -p / -p$MARIADB_TEST_PASSWORD /g" \
    -e "s/\bdept\b/$database/g")
[ -n "$replay" ] || fail "no replay command"
client() {
  mariadb --no-defaults -h "$MARIADB_TEST_HOST" -P "$MARIADB_TEST_PORT" -u "$MARIADB_TEST_USER" \
    "-p$MARIADB_TEST_PASSWORD" "$@"
}
(cd "$tree" && sh -ec "$replay") >"$work/replay.log" 2>&1
status=$?
rows=$(client -N -e "SELECT COUNT(*) FROM $database.PRODUCT" 2>/dev/null)
client -e "DROP DATABASE IF EXISTS $database" >/dev/null 2>&1
[ "$status" = 0 ] || fail "the replay failed: $(cat "$work/replay.log")"
[ "$rows" = 4 ] || fail "the replayed PRODUCT holds '$rows' rows, not 4"
echo "README commands ran as written"
