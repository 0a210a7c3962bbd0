#!/usr/bin/env bash
# Installs the Debian packages that building, testing and benchmarking need,
# as root directly or through sudo, and says what it installs. A user without
# sudo is told in one line which packages are missing and how root installs
# them (exit status 1).
set -euo pipefail

packages=(
  cmake ninja-build g++ make pkg-config
  libncurses-dev ncurses-term ncurses-base
  libgtest-dev libgmock-dev
  libvterm-dev
  screen  # the end-to-end tests run the program inside GNU screen too
  tmux    # ... and inside tmux
  libattr1-dev
  libbenchmark-dev
)
# Extra packages for `make bench`, `make clang`, `make fuzz` and `make deb` only.
if [ "${1:-}" = "--bench" ]; then packages+=(dialog); fi
if [ "${1:-}" = "--clang" ]; then packages+=(clang); fi
if [ "${1:-}" = "--fuzz" ]; then packages+=(clang libclang-rt-14-dev); fi
if [ "${1:-}" = "--deb" ]; then packages+=(debhelper dpkg-dev fakeroot lintian git); fi

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

if [ "$(id -u)" -eq 0 ]; then
  sudo=()
elif command -v sudo >/dev/null 2>&1; then
  sudo=(sudo)
else
  echo "scripts/deps.sh: missing Debian packages: ${missing[*]}; as root, run: apt-get install ${missing[*]}" >&2
  exit 1
fi
echo "Installing missing Debian packages: ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
"${sudo[@]}" apt-get update -qq
"${sudo[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
