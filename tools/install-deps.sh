#!/usr/bin/env bash
# Installs the Debian packages of the groups named on the command line (tools/packages.sh; all
# of them when none is named), only those that are missing.
set -euo pipefail
source "$(dirname "$0")/packages.sh"

groups=("$@")
if [ ${#groups[@]} -eq 0 ]; then
  groups=("${zuvo_package_groups[@]}")
fi
packages=()
for group in "${groups[@]}"; do
  if ! declare -p "zuvo_packages_${group}" >/dev/null 2>&1; then
    echo "install-deps.sh: no package group '${group}' (groups: ${zuvo_package_groups[*]})" >&2
    exit 2
  fi
  list="zuvo_packages_${group}[@]"
  packages+=("${!list}")
done

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -gt 0 ]; then
  echo "installing: ${missing[*]}"
  sudo_cmd=()
  if [ "$(id -u)" -ne 0 ]; then sudo_cmd=(sudo); fi
  export DEBIAN_FRONTEND=noninteractive
  "${sudo_cmd[@]}" apt-get update -qq
  "${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
