#!/bin/sh
# The GUI's class-table entries and the operations its classes name are
# members of their classes. Every class table of the GUI's folders above
# the kit (the media browser, the menus, the data layer, the channel tools,
# the dialogs, the guide, the pop-ups, the factory menu, the main screen,
# the scan dialogs and lists, the widgets, the application root and the
# menu page base) binds a `Class::Op`, never a file-local function or a
# lambda; each operation member_slots.txt lists is defined in the libraries
# under its class. Arguments: the GUI's source folder (tvapp/gui), the list,
# then those folders' libraries.
set -eu
gui=$1
list=$2
shift 2
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

# The listed operations as `Class::Op` and the listed classes.
awk '!/^#/ && NF > 1 { for (i = 2; i <= NF; ++i) print $1 "::" $i }' "$list" > "$tmp/named"
awk '!/^#/ && NF > 1 { print $1 }' "$list" | sort -u > "$tmp/classes"
[ -s "$tmp/named" ] || { echo "no operation listed"; exit 1; }

# The class tables of the folders' sources (tests and test support left
# out): each `x.Slot = Entry;` with the class of the table it stands in, the
# name given to the `widget_class` it follows ("-" for a table a helper makes
# from a name it is passed).
find "$gui/multimedia" "$gui/data" "$gui/menus" "$gui/channels" "$gui/dialogs" "$gui/guide" "$gui/popups" \
  "$gui/factory" "$gui/screen" "$gui/scan" "$gui/widgets" "$gui/app" "$gui/menupage" "$gui/scanlists" \
  -name '*.cpp' ! -name '*_test.cpp' ! -name '*_testing.cpp' | sort |
  while read -r f; do
    folder=${f#"$gui"/}
    folder=${folder%%/*}
    awk -v file="$f" -v folder="$folder" '
      /widget_class</ { table = 1; cls = "" }
      table && cls == "" && match($0, /"[A-Za-z_][A-Za-z0-9_]*::[A-Za-z0-9_:]*"/) { cls = substr($0, RSTART + 1, RLENGTH - 2) }
      table && /^[[:space:]]*[a-z]\.[A-Z][A-Za-z0-9]* = [^;]+;/ {
        entry = $0
        sub(/^[[:space:]]*/, "", entry)
        print folder "\t" (cls == "" ? "-" : cls) "\t" file ":" FNR ": " entry
      }
      table && cls != "" && /widget_class</ && /\);[[:space:]]*$/ { table = 0 }
      table && (/^[[:space:]]*}\);/ || /^[[:space:]]*return / || /^}/) { table = 0; cls = "" }
    ' "$f" >> "$tmp/entries"
  done
[ -s "$tmp/entries" ] || { echo "no class-table entry read"; exit 1; }
# Held to members: every table of the folders read.
cp "$tmp/entries" "$tmp/held"
if cut -f 3 "$tmp/held" | grep -v -E ' = ([A-Z][A-Za-z0-9_]*::)?[A-Z][A-Za-z0-9_]*::[A-Z][A-Za-z0-9_]*;$' \
  > "$tmp/local"; then
  echo "class-table entries bound to other than a class's member:"
  cat "$tmp/local"
  exit 1
fi
# A listed menu page whose table was not read would be held to nothing.
while read -r c; do
  case $c in MenuSystem::*) cut -f 2 "$tmp/held" | grep -q -x -F "$c" || { echo "no class table read for $c"; exit 1; } ;; esac
done < "$tmp/classes"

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
echo "$(wc -l < "$tmp/held") class-table entries held, each a member; $(wc -l < "$tmp/named") operations of" \
  "$(wc -l < "$tmp/classes") classes defined under their classes"
