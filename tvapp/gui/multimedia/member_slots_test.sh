#!/bin/sh
# The GUI's class-table entries and the operations its classes name are
# members of their classes. Every class table of the GUI's folders above
# the kit (the media browser, the menus, the data layer, the channel tools,
# the dialogs, the guide, the pop-ups, the factory menu, the main screen,
# the scan dialogs and lists, the widgets, the application root and the
# menu page base) binds a `Class::Op`, never a file-local function, a free
# function of a namespace or a lambda: the entries are read from the
# compiled tables (class_tables.py), whatever the source looks like; the
# entries that rightly stay as they are, each with its reason, are listed in
# member_slots_exceptions.txt. Each operation member_slots.txt lists is
# defined in the libraries under its class. Arguments: the GUI's source
# folder (tvapp/gui), the list, the exceptions, then those folders'
# libraries.
set -eu
gui=$1
list=$2
excepted=$3
shift 3
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

# The listed operations as `Class::Op`.
awk '!/^#/ && NF > 1 { for (i = 2; i <= NF; ++i) print $1 "::" $i }' "$list" > "$tmp/named"
awk '!/^#/ && NF > 1 { print $1 }' "$list" | sort -u > "$tmp/classes"
[ -s "$tmp/named" ] || { echo "no operation listed"; exit 1; }

# The compiled class tables of the libraries.
python3 "$gui/multimedia/class_tables.py" --exceptions "$excepted" "$@" > "$tmp/tables" || {
  cat "$tmp/tables"
  exit 1
}

# The text symbols of the libraries (nm -C).
nm -C --defined-only "$@" 2> /dev/null | awk '$2 == "T" { $1 = ""; $2 = ""; print }' | sed 's/^ *//' | sort -u \
  > "$tmp/defined"
[ -s "$tmp/defined" ] || { echo "no symbols read"; exit 1; }

# A lambda a table binds: a function made inside the table's own definition.
: > "$tmp/lambdas"
for lib in "$@"; do
  nm -C --defined-only "$lib" 2> /dev/null | awk '{ $1 = ""; $2 = ""; print }' | sed 's/^ *//' |
    grep -E '^[A-Za-z_:]+Class::\{lambda\(.*\{lambda\(' >> "$tmp/lambdas" || true
done
if [ -s "$tmp/lambdas" ]; then
  echo "class tables binding a lambda:"
  cat "$tmp/lambdas"
  exit 1
fi

# Each listed operation defined under its class.
missing=0
while read -r op; do
  awk -v op="$op(" 'index($0, op) == 1 { found = 1; exit } END { exit !found }' "$tmp/defined" ||
    { echo "not defined as a member: $op"; missing=1; }
done < "$tmp/named"
[ "$missing" -eq 0 ] || exit 1
echo "$(cat "$tmp/tables"); $(wc -l < "$tmp/named") operations of $(wc -l < "$tmp/classes") classes defined under" \
  "their classes"
