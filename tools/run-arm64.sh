#!/usr/bin/env bash
# Runs the release test suite on 64-bit Arm: builds (or reuses) an arm64 Debian root, cross-builds
# with Debian's aarch64 compiler against it and runs ctest under qemu-aarch64.
#
#   ZUVO_ARM64_ROOT  the arm64 root, outside the checkout; default ~/.cache/zuvo-arm64-root.
#                    Reused when present and made for the same packages; delete it to rebuild it.
#   ZUVO_JOBS        parallel build and test jobs; default: the number of processors.
# The steps' wall-clock times are printed at the end.
set -euo pipefail
source "$(dirname "$0")/common.sh"

root=${ZUVO_ARM64_ROOT:-${XDG_CACHE_HOME:-$HOME/.cache}/zuvo-arm64-root}
export ZUVO_ARM64_ROOT=$root
# A root made for another package list is made again.
packages=$(IFS=,; echo "${zuvo_arm64_root_packages[*]}")
stamp="$root/.zuvo-packages"

# The mirrors apt already uses on this machine; Debian's own when none is configured.
mirror_of() {
  local want=$1 found
  found=$(grep -hs -E '^(URIs:|deb )' /etc/apt/sources.list /etc/apt/sources.list.d/* |
    grep -oE 'https?://[^ ]+' | grep -E "$want" | head -n1 || true)
  echo "${found%/}"
}

build_root() {
  local main security tmp
  main=$(mirror_of '/debian$|/debian/$')
  security=$(mirror_of 'security')
  main=${main:-http://deb.debian.org/debian}
  security=${security:-http://deb.debian.org/debian-security}
  tmp="${root}.partial"
  rm -rf "$tmp"
  mkdir -p "$(dirname "$root")"
  # The extract variant unpacks without running maintainer scripts: no emulation needed.
  mmdebstrap --variant=extract --architectures=arm64 \
    --include="$packages" \
    bookworm "$tmp" \
    "deb $main bookworm main" "deb $main bookworm-updates main" "deb $security bookworm-security main"

  # What the skipped maintainer scripts would have done. Absolute links would point into the
  # build machine's own /usr, so they become relative to the root (/dev keeps its /proc links).
  local link target
  while IFS= read -r -d '' link; do
    target=$(readlink "$link")
    ln -sfn "$(realpath -m -s --relative-to="$(dirname "$link")" "$tmp$target")" "$link"
  done < <(find "$tmp" -path "$tmp/dev" -prune -o -type l -lname '/*' -print0)
  # BLAS and LAPACK are chosen through alternatives, which nothing has set up.
  local lib="$tmp/usr/lib/aarch64-linux-gnu" name
  for name in blas/libblas.so.3 lapack/liblapack.so.3; do
    if [ ! -e "$lib/$(basename "$name")" ]; then
      ln -sfn "$name" "$lib/$(basename "$name")"
    fi
  done
  echo "$packages" > "$tmp/.zuvo-packages"
  rm -rf "$root" # only ever one that this script made (see below)
  mv "$tmp" "$root"
}

now() { date +%s.%N; }
elapsed() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.1f s", b - a }'; }

t0=$(now)
if [ -f "$stamp" ] && [ "$(cat "$stamp")" = "$packages" ]; then
  echo "=== arm64 root: reusing $root ==="
  root_note="reused"
elif [ -e "$root" ] && [ ! -f "$stamp" ]; then
  echo "$root exists but was not made by this script; remove it or set ZUVO_ARM64_ROOT" >&2
  exit 1
else
  echo "=== arm64 root: building $root ==="
  build_root
  root_note="built"
fi
t1=$(now)

echo "=== aarch64: configure, build, ctest under qemu-aarch64 ==="
status=0
zuvo_workflow aarch64 || status=$?
t2=$(now)

echo "arm64 root ${root_note}: $(elapsed "$t0" "$t1"); cross build and suite under qemu: $(elapsed "$t1" "$t2")"
exit "$status"
