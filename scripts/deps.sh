#!/usr/bin/env bash
# Installs the Debian packages that building, testing and benchmarking need,
# as root directly or through sudo, and says what it installs. A user without
# sudo is told in one line which packages are missing and how root installs
# them (exit status 1).
#
# The packages of the build come from debian/control, the one list: its
# Build-Depends are what the program needs, those marked <!nocheck> are for
# the tests only. Without an argument (make, make install, make demo) only
# the program's own are installed; --test adds the tests' ones, and --bench,
# --clang, --fuzz and --deb add what those targets need on top.
set -euo pipefail

here="${BASH_SOURCE[0]%/*}"
[ "$here" != "${BASH_SOURCE[0]}" ] || here=.
control="$here/../debian/control"

# The Build-Depends of debian/control, one package a line; with "test" the
# ones marked <!nocheck>, else the others. Versions and architectures are
# dropped; debhelper-compat is debhelper's, which only the package needs.
build_depends() {
  local want="$1" field="" line in=0 item name
  while IFS= read -r line || [ -n "$line" ]; do
    if [[ "$line" == Build-Depends:* ]]; then
      in=1
      field+="${line#Build-Depends:},"
    elif [ $in -eq 1 ] && [[ "$line" == [[:space:]]* ]]; then
      field+="$line,"
    else
      in=0
    fi
  done <"$control"
  IFS=',' read -ra items <<<"$field"
  for item in "${items[@]}"; do
    read -r name _ <<<"$item" || true
    [ -n "$name" ] && [ "$name" != debhelper-compat ] || continue
    if [[ "$item" == *"<!nocheck>"* ]]; then
      [ "$want" = test ] && echo "$name"
    else
      [ "$want" = test ] || echo "$name"
    fi
  done
}

# The compiler and make, which Debian's Build-Depends take for granted.
packages=(g++ make)
mapfile -t -O ${#packages[@]} packages < <(build_depends program)
with_tests() { mapfile -t -O ${#packages[@]} packages < <(build_depends test); }
case "${1:-}" in
  "") ;;
  --test) with_tests ;;
  --bench) with_tests; packages+=(libbenchmark-dev dialog) ;;
  --clang) with_tests; packages+=(clang) ;;
  --fuzz) packages+=(clang libclang-rt-14-dev) ;;
  --deb)
    [[ " ${DEB_BUILD_PROFILES:-} ${DEB_BUILD_OPTIONS:-} " == *" nocheck "* ]] || with_tests
    packages+=(debhelper dpkg-dev fakeroot lintian git)
    ;;
  *) echo "scripts/deps.sh: unknown argument '$1' (none, --test, --bench, --clang, --fuzz or --deb)" >&2; exit 2 ;;
esac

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
