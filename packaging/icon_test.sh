#!/usr/bin/env bash
# The icons of both programs come from one drawing: make_icon.py still makes
# exactly the vornalt.ico that vornalt.exe is built with, and the theme's PNG
# images are square images of their size with transparency.
# Usage: icon_test.sh RESOURCES_DIR ICONS_DIR
source "$(dirname "$0")/../cmake/script_test_support.sh"
resources=$1
icons=$2
python3 "$resources/make_icon.py" "$scratch/vornalt.ico"
cmp -s "$scratch/vornalt.ico" "$resources/vornalt.ico" ||
  fail "resources/vornalt.ico is not what make_icon.py draws: run it and keep its output"

count=0
for png in "$icons"/*/vornalt.png; do
  size=$(basename "$(dirname "$png")")
  # The PNG signature, then IHDR: width, height, 8 bits, colour type 6 (RGBA).
  header=$(od -An -tx1 -N26 "$png" | tr -d ' \n')
  expected=$(printf '89504e470d0a1a0a0000000d49484452%08x%08x0806' "$size" "$size")
  [ "$header" == "$expected" ] || fail "$png is not an RGBA image of $size pixels"
  count=$((count + 1))
done
[ $count -ge 6 ] || fail "only $count icon sizes"
echo "icons: vornalt.ico and $count PNG sizes from one drawing"
