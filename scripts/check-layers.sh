#!/usr/bin/env bash
# Checks that the libraries include one another one way only: each folder below names
# the folders its files may include from (besides its own), and no computing library
# includes the user-interface layer. Runs as the test "layering"; prints every include
# that breaks a rule and fails when there is one.
set -uo pipefail
root=${1:-$(cd "$(dirname "$0")/.." && pwd)}
cd "$root" || exit 2

# folder: the folders it may include from. Files under a ui/ or program/ folder may
# include platform/ui and the ui/ folders of the libraries they build on as well; a
# window demo (demo/) may run the simulated instrument and build its data with the test
# fixtures of tests/support. The program Tessaro (app/program) sits above every library
# and hands the frame the windows of dialogs/ too. processing/ and catalogue/ take
# of the record layouts only the ZTS type system.
# The stationary program's computing code is in layers of its own, named by their
# folder (stationary/processing, stationary/catalogue, stationary/measurement,
# stationary/reports); the rest of stationary/ (graphs/, ui/, program/) sits above them.
# stationary/processing and stationary/catalogue take of the record layouts only the
# ZTS type system, as processing/ and catalogue/ do.
rules='
platform:platform
base:platform
link:platform base
zcp:platform base link
records:platform base link zcp
processing:base records
catalogue:base records processing
compass:platform base link zcp records processing
measurement:platform base link zcp records processing catalogue compass
app:platform base link zcp records processing catalogue compass measurement plot reports
reports:platform base link zcp records processing catalogue compass measurement plot app
dialogs:platform base link zcp records processing catalogue compass measurement plot app reports
stationary/processing:base records processing
stationary/catalogue:base records processing catalogue stationary/processing
stationary/measurement:platform base link zcp records processing catalogue compass measurement reports stationary/processing stationary/catalogue
stationary/reports:platform base link zcp records processing catalogue compass measurement reports stationary/processing stationary/catalogue stationary/measurement
stationary:platform base link zcp records processing catalogue compass measurement plot app dialogs reports stationary/processing stationary/catalogue stationary/measurement stationary/reports
utilities:platform base link zcp records processing catalogue compass measurement plot app dialogs
'
dirs=$(awk -F: 'NF == 2 {print $1}' <<<"$rules")
existing=()
for d in $dirs; do [ -d "$d" ] && [[ $d != */* ]] && existing+=("$d"); done

grep -rHE '^[[:space:]]*#[[:space:]]*include "' "${existing[@]}" \
    --include='*.h' --include='*.cpp' --include='*.inc' |
awk -v rules="$rules" '
# The library a path belongs to: its first folder, or its first two for a layer of
# stationary/.
function layer(path,    first) {
    first = path; sub(/\/.*/, "", first)
    if (path ~ /^stationary\/(processing|catalogue|measurement|reports)\//) {
        sub(/^stationary\//, "", path); sub(/\/.*/, "", path)
        return first "/" path
    }
    return first
}
BEGIN {
    n = split(rules, lines, "\n")
    for (i = 1; i <= n; i++) {
        if (split(lines[i], kv, ":") != 2) continue
        m = split(kv[2], tops, " ")
        for (j = 1; j <= m; j++) allowed[kv[1], tops[j]] = 1
        desc[kv[1]] = kv[2]
    }
}
{
    file = $0; sub(/:.*/, "", file)
    inc = $0; sub(/^[^"]*"/, "", inc); sub(/".*/, "", inc)
    dir = layer(file)
    top = layer(inc)
    windows = (file ~ /\/(ui|program)\//)
    if (file ~ /\/demo\// && (top == "sim" || inc ~ /^tests\/support\//)) next
    if (file ~ /^app\/program\// && top == "dialogs") next
    if (windows && (inc ~ /^platform\/ui\// || inc ~ /\/ui\//)) next
    if (top != dir && !((dir, top) in allowed)) {
        printf "%s: includes \"%s\" (%s/ builds on: %s)\n", file, inc, dir, desc[dir]; bad++
    } else if (dir != "platform" && inc ~ /^platform\/ui\//) {
        printf "%s: includes \"%s\" (computing code reaches windows through its ui/ folder)\n", file, inc; bad++
    } else if (dir ~ /^(stationary\/)?(processing|catalogue)$/ && top == "records" &&
               inc !~ /^records\/(zts_[a-z_]+|sample_data|sample_record_info|sample_tables)\.h$/) {
        printf "%s: includes \"%s\" (processing/ and catalogue/ use only the record types)\n", file, inc; bad++
    }
}
END {
    if (bad > 0) { printf "%d include(s) against the layering\n", bad; exit 1 }
    print "layering: every include runs one way"
}'
