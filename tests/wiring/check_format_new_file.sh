#!/usr/bin/env bash
# tools/check-format checks a file git does not hold yet: in a scratch
# repository with the house's .clang-format, a committed file that matches
# passes, and a new, uncommitted file that does not fails, named with its
# first line that differs.
#
#   check_format_new_file.sh <source root>
set -euo pipefail
root=$1
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
mkdir -p "$dir/tools"
cp "$root/tools/check-format" "$dir/tools/"
cp "$root/.clang-format" "$dir/"
cd "$dir"
git init -q .
printf 'int kept = 1;\n' >kept.cpp
git add kept.cpp .clang-format tools
git -c user.name=t -c user.email=t@t commit -qm kept
tools/check-format >/dev/null || { echo "the committed file that matches is refused"; exit 1; }
printf '// new\nint  fresh   =  2;\n' >fresh.cpp
if out=$(tools/check-format 2>&1); then
  echo "the new file is not checked: $out"
  exit 1
fi
echo "$out"
grep -q '^fresh.cpp:2: 1 lines differ$' <<<"$out" || { echo "the report does not name fresh.cpp:2"; exit 1; }
