#!/usr/bin/env bash
# Installs the Debian packages that the build, the tests and the demo need.
# Does nothing when they are all present.
set -euo pipefail

packages=(
  g++
  cmake
  make
  python3
  python3-dev
  python3-pytest
  nlohmann-json3-dev
  libgtest-dev
  libre2-dev
  pkg-config
  python3-fastapi
  libcurl4-openssl-dev
  zlib1g-dev
  libssl-dev
  openssl
  ripgrep
  git
  libicu-dev
  libhyperscan-dev
)

missing=()
for package in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$package")
  fi
done

[ ${#missing[@]} -eq 0 ] && exit 0

sudo=""
[ "$(id -u)" -ne 0 ] && sudo="sudo"
export DEBIAN_FRONTEND=noninteractive
$sudo apt-get update -qq
$sudo apt-get install -y --no-install-recommends "${missing[@]}"
