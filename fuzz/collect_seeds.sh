#!/usr/bin/env bash
# Gathers the seed corpus of one fuzz target into OUT: the hand-picked seeds in fuzz/seeds/TARGET
# and what the game's own data and tests hold for it (scenes and prefabs from assets/, scenarios
# from tests/e2e/, every expression those scenarios use).
#   fuzz/collect_seeds.sh TARGET OUT
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
target="$1" out="$2"
rm -rf "$out"
mkdir -p "$out"
[ -d "$here/fuzz/seeds/$target" ] && cp "$here/fuzz/seeds/$target"/* "$out"/ 2>/dev/null || true

# copy_named PREFIX FILE...: one seed per file, named after its path.
copy_named() {
  local prefix="$1" f
  shift
  for f in "$@"; do
    [ -f "$f" ] && cp "$f" "$out/$prefix-$(echo "${f#"$here"/}" | tr '/' '_')"
  done
  return 0
}

case "$target" in
  scene)
    shopt -s globstar nullglob
    copy_named asset "$here"/assets/project.json "$here"/assets/scenes/*.json \
      "$here"/assets/prefabs/**/*.json
    ;;
  scenario)
    copy_named e2e "$here"/tests/e2e/*.json
    ;;
  expression)
    # The text of every verb that takes an expression, JSON escapes undone.
    n=0
    while IFS= read -r expr; do
      n=$((n + 1))
      printf '%s' "$expr" >"$out/e2e-$n.txt"
    done < <(grep -ohE '"(expect|until|click|press|release|slide|swipe|set|teleport|dump)": "([^"\\]|\\.)*"' \
               "$here"/tests/e2e/*.json |
             sed -E 's/^"[a-z]+": "//; s/"$//; s/\\"/"/g; s/\\\\/\\/g' | sort -u)
    ;;
  store) ;;
  *)
    echo "collect_seeds: unknown target \"$target\"" >&2
    exit 2
    ;;
esac
echo "$(find "$out" -type f | wc -l)"
