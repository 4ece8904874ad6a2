#!/usr/bin/env bash
# Lists the tracked C++ sources (*.cpp, *.h) that clang-format would change under the root
# .clang-format, and exits 1 if there are any. It changes no file.
#   tools/check_format.sh             check every tracked source
#   tools/check_format.sh FILE...     check only these files
#   tools/check_format.sh --diff ...  also print what clang-format would change
# CLANG_FORMAT names the program (default: clang-format-14, else clang-format). Other major versions
# format some constructs differently, so a version other than 14 is warned about.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$root"

show_diff=0
if [ "${1:-}" = "--diff" ]; then
  show_diff=1
  shift
fi

fmt="${CLANG_FORMAT:-}"
if [ -z "$fmt" ]; then
  for candidate in clang-format-14 clang-format; do
    if command -v "$candidate" >/dev/null; then
      fmt="$candidate"
      break
    fi
  done
fi
if [ -z "$fmt" ] || ! command -v "$fmt" >/dev/null; then
  echo "check_format: clang-format not found; install clang-format-14 or set CLANG_FORMAT" >&2
  exit 2
fi
if ! "$fmt" --version | grep -q 'version 14\.'; then
  echo "check_format: $("$fmt" --version) is not version 14; results may differ" >&2
fi

files=()
if [ "$#" -gt 0 ]; then
  files=("$@")
else
  while IFS= read -r -d '' f; do files+=("$f"); done < <(git ls-files -z -- '*.cpp' '*.h')
fi

drifting=()
for f in "${files[@]}"; do
  [ -f "$f" ] || continue  # tracked but deleted in the working tree
  if ! "$fmt" --dry-run --Werror "$f" >/dev/null 2>&1; then
    drifting+=("$f")
    if [ "$show_diff" = 1 ]; then
      diff -u --label "$f" --label "$f (formatted)" "$f" <("$fmt" "$f") || true
    fi
  fi
done

if [ "${#drifting[@]}" -eq 0 ]; then
  echo "check_format: ${#files[@]} files checked, all formatted"
  exit 0
fi
echo "check_format: ${#drifting[@]} of ${#files[@]} files drift from clang-format:"
printf '  %s\n' "${drifting[@]}"
echo "fix with: $fmt -i <file>..."
exit 1
