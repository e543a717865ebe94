#!/bin/sh
# The GUI's class-table entries and the operations its classes name are
# members of their classes. Every class table of the media browser and of
# the data layer, and the tables of the menu pages member_slots.txt lists,
# bind a `Class::Op`, never a file-local function, a free function of a
# namespace or a lambda: the entries are read from the compiled tables
# (class_tables.py), whatever the source looks like. Each operation
# member_slots.txt lists is defined in the libraries under its class.
# Arguments: the GUI's source folder (tvapp/gui), the list, then the
# libraries (the media browser's, the menus', the data layer's).
set -eu
gui=$1
list=$2
shift 2
[ $# -eq 3 ] || { echo "usage: member_slots_test.sh GUI LIST MULTIMEDIA MENUS DATA"; exit 2; }
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

# The listed operations as `Class::Op`.
awk '!/^#/ && NF > 1 { for (i = 2; i <= NF; ++i) print $1 "::" $i }' "$list" > "$tmp/named"
[ -s "$tmp/named" ] || { echo "no operation listed"; exit 1; }

# The compiled class tables: the browser's and the data layer's whole, the menus' for the listed pages.
python3 "$gui/multimedia/class_tables.py" --classes "$list" "$1" "$3" --listed-only "$2" > "$tmp/tables" || {
  cat "$tmp/tables"
  exit 1
}

# The text symbols of the libraries (nm -C).
nm -C --defined-only "$@" 2> /dev/null | awk '$2 == "T" { $1 = ""; $2 = ""; print }' | sed 's/^ *//' | sort -u \
  > "$tmp/defined"
[ -s "$tmp/defined" ] || { echo "no symbols read"; exit 1; }

# Each listed operation defined under its class.
missing=0
while read -r op; do
  awk -v op="$op(" 'index($0, op) == 1 { found = 1; exit } END { exit !found }' "$tmp/defined" ||
    { echo "not defined as a member: $op"; missing=1; }
done < "$tmp/named"
[ "$missing" -eq 0 ] || exit 1
echo "$(cat "$tmp/tables"); $(wc -l < "$tmp/named") listed operations defined under their classes"
