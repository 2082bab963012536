#!/bin/sh
# Builds the character sprites from their hand-written parts. The game swaps whole pictures, so
# every expression is one SVG; the parts keep one body and one head shared by all of them.
# Run from anywhere: sh content/sprites/characters/assemble.sh
set -eu
here=$(cd "$(dirname "$0")" && pwd)
parts="$here/parts"

# sprite  width height  character  parts...
build() {
    name=$1; w=$2; h=$3; who=$4; shift 4
    out="$here/$name.svg"
    {
        printf '<svg xmlns="http://www.w3.org/2000/svg" width="%s" height="%s" viewBox="0 0 %s %s">\n' "$w" "$h" "$w" "$h"
        printf '  <!-- %s: assembled by assemble.sh from parts/%s (%s) -->\n' "$name" "$who" "$*"
        for p in "$@"; do cat "$parts/$who/$p.svgpart"; done
        printf '</svg>\n'
    } > "$out"
}

build shae-idle      360 620 shae shadow legs body-front arms-down head-front eyes-calm  mouth-smile
build shae-surprised 360 620 shae shadow legs body-front arms-up   head-front eyes-wide  mouth-o
build shae-happy     360 620 shae shadow legs body-front arms-down head-front eyes-closed mouth-grin
build shae-annoyed   360 620 shae shadow legs body-front arms-hips head-front eyes-flat  mouth-frown
build shae-back      360 620 shae shadow legs body-back  arms-down head-back

build yu-idle   320 460 yu shadow feet body-front arms-down head-front cheeks eyes-big  mouth-small
build yu-happy  320 460 yu shadow feet body-front arms-up   head-front cheeks eyes-glee mouth-glee
build yu-sleepy 320 460 yu shadow feet body-front arms-down head-front cheeks eyes-shut mouth-sleepy
build yu-pout   320 460 yu shadow feet body-front arms-down head-front cheeks-puffed eyes-side mouth-pout
build yu-back   320 460 yu shadow feet body-back  arms-down head-back
