#!/usr/bin/env bash
# Contact sheets of the reference pictures of the picture tests (every tests/**/golden
# folder): one sheet a folder, each picture shrunk to fit a cell and labelled with its
# name, written to docs/pictures/<folder>.png with an index docs/pictures/README.md.
# Run after a change that rewrites references (VX_UPDATE_GOLDEN=1), so the review sees
# every changed picture at a glance.
#   bash scripts/contact-sheet.sh [OUT_DIR]
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
out="${1:-$root/docs/pictures}"
command -v montage >/dev/null || { echo "montage (imagemagick) is missing: bash scripts/install-deps.sh" >&2; exit 1; }
mkdir -p "$out"
rm -f "$out"/*.png

index="$out/README.md"
{
  echo "# Reference pictures of the picture tests"
  echo
  echo "Made by \`scripts/contact-sheet.sh\` from every \`tests/**/golden\` folder; each cell is one"
  echo "reference, shrunk to fit, named as its file (\`<picture>-<dpi>\`). Full size: the files themselves."
  echo
} >"$index"

cd "$root"
total=0
while IFS= read -r dir; do
  mapfile -t pngs < <(find "$dir" -maxdepth 1 -name '*.png' | LC_ALL=C sort)
  [ ${#pngs[@]} -gt 0 ] || continue
  # tests/TradeUI/DlgTrade/golden -> TradeUI-DlgTrade
  name="$(dirname "${dir#tests/}" | tr '/' '-')"
  # Fixed fonts and a fixed order, so the same references give the same sheet.
  montage -font DejaVu-Sans -pointsize 11 -label '%t' "${pngs[@]}" \
    -geometry '300x200>+6+6' -tile 5x -background '#d8d8d8' -define png:exclude-chunks=date,time \
    "PNG8:$out/$name.png"
  total=$((total + ${#pngs[@]}))
  echo "- [$name]($name.png): ${#pngs[@]} pictures, \`$dir\`" >>"$index"
done < <(find tests -type d -name golden | LC_ALL=C sort)

echo "$total pictures in $(find "$out" -name '*.png' | wc -l) sheets under $out"
