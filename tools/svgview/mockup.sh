#!/bin/sh
# Composes a mock-up of the portrait game screen (1080 x 1920) from the rasterised content
# pictures: the paper background, the stage card of chapter 1 with Shae and Yu, the curtain half
# open, the frame, a speech bubble and the bag. A picture to judge the art by, not a screenshot.
#   tools/svgview/mockup.sh SVGVIEW OUT.png
set -eu
view=$1
out=$2
root=$(cd "$(dirname "$0")/../.." && pwd)
sp="$root/content/sprites"
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
convert=/usr/bin/convert

r() { "$view" "$sp/$1.svg" "$tmp/$(basename "$1").png" ${2:-} ${3:-} > /dev/null; }

r theatre/paper-tile; r theatre/frame; r theatre/curtain-left; r theatre/curtain-right
r chapter1/c1-bedroom; r chapter1/c1-blanket-flat; r chapter1/c1-radio; r chapter1/c1-jar
r chapter1/c1-photo; r chapter1/c1-clock-spot
r characters/shae-surprised 306; r characters/yu-happy 272; r fx/fx-stars 150
r ui/bubble-speech 702; r ui/bubble-pointer 108; r ui/bag; r ui/bag-slot
r ui/btn-next; r ui/btn-skip; r items/item-virus 120

font=/usr/share/fonts/opentype/noto/NotoSansCJK-Bold.ttc
# stage card at (90, 210): the frame (placed at y 40) has its opening at (90, 170) of its own picture
"$convert" -size 1080x1920 tile:"$tmp/paper-tile.png" \
  "$tmp/c1-bedroom.png"      -geometry +90+210  -composite \
  "$tmp/c1-photo.png"        -geometry +470+360 -composite \
  "$tmp/c1-clock-spot.png"   -geometry +570+455 -composite \
  "$tmp/c1-blanket-flat.png" -geometry +130+840 -composite \
  "$tmp/c1-radio.png"        -geometry +560+680 -composite \
  "$tmp/c1-jar.png"          -geometry +680+680 -composite \
  "$tmp/shae-surprised.png"  -geometry +210+735 -composite \
  "$tmp/yu-happy.png"        -geometry +590+880 -composite \
  "$tmp/fx-stars.png"        -geometry +800+830 -composite \
  "$tmp/curtain-left.png"    -geometry -300+200 -composite \
  "$tmp/curtain-right.png"   -geometry +900+200 -composite \
  "$tmp/frame.png"           -geometry +0+40    -composite \
  \( "$tmp/bubble-pointer.png" -background none -rotate -20 \) -geometry +610+690 -composite \
  "$tmp/bubble-speech.png"   -geometry +230+420 -composite \
  -font "$font" -pointsize 54 -fill "#2B2118" -annotate +320+600 'Davodedere... ZADA!' \
  "$tmp/btn-skip.png"        -geometry +24+1404 -composite \
  "$tmp/btn-next.png"        -geometry +820+1392 -composite \
  "$tmp/bag.png"             -geometry +0+1496  -composite \
  "$tmp/bag-slot.png"        -geometry +40+1636 -composite \
  "$tmp/bag-slot.png"        -geometry +300+1636 -composite \
  "$tmp/bag-slot.png"        -geometry +560+1636 -composite \
  "$tmp/bag-slot.png"        -geometry +820+1636 -composite \
  "$tmp/item-virus.png"      -geometry +90+1690 -composite \
  "$out"
echo "$out"
