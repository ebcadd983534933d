#!/usr/bin/env bash
# Installs the Debian packages the project needs, only those still missing,
# so a second run is quick. Groups: build (default), test, bench, fuzz, package,
# screenshot, icons.
set -euo pipefail

# qt6-l10n-tools and qt6-tools-dev: lupdate and lrelease through CMake, for the
# Japanese texts compiled into the programs; qt6-translations-l10n: Qt's own.
build_pkgs=(cmake ninja-build g++ qt6-base-dev qt6-base-dev-tools libqt6svg6
            qt6-l10n-tools qt6-tools-dev
            qt6-translations-l10n fonts-ipafont-gothic xvfb xauth)
# The English window draws Japanese names with VL Gothic, whose U+005C is a
# backslash (IPA's is a yen sign, right for the Japanese window only).
build_pkgs+=(fonts-vlgothic)
# cmbtool mount: libfuse3 to build, pkg-config to find it, fuse3 (fusermount3) to mount.
build_pkgs+=(libfuse3-dev pkg-config fuse3)
# The install checks: validators, xdg-mime and its mimetype(1) back end, gio, the
# man page renderer, and dpkg-shlibdeps for cpack's Debian package.
test_pkgs=(desktop-file-utils appstream shared-mime-info xdg-utils file
           libfile-mimeinfo-perl libglib2.0-bin libxml2-utils man-db groff-base dpkg-dev)
# The mount tests unmount with fusermount3.
test_pkgs+=(fuse3)
# The shells whose completions the install checks try.
test_pkgs+=(zsh fish)
bench_pkgs=(libarchive-tools time hyperfine jq bc zip)
package_pkgs=(dpkg-dev)
# scripts/render-icons.sh, to redraw the committed PNG icons from the SVG.
icons_pkgs=(librsvg2-bin)
fuzz_pkgs=(clang libclang-rt-14-dev libfuzzer-14-dev)
screenshot_pkgs=(imagemagick x11-utils openbox xdotool)

# The tests and screenshots run the programs under a Japanese and an English locale.
locales=(ja_JP.UTF-8 en_US.UTF-8)
want_locales=0

want=("${build_pkgs[@]}")
for group in "$@"; do
  case "$group" in
    build) ;;
    test) want+=("${test_pkgs[@]}" locales); want_locales=1 ;;
    bench) want+=("${bench_pkgs[@]}") ;;
    fuzz) want+=("${fuzz_pkgs[@]}") ;;
    package) want+=("${package_pkgs[@]}") ;;
    screenshot) want+=("${screenshot_pkgs[@]}" locales); want_locales=1 ;;
    icons) want+=("${icons_pkgs[@]}") ;;
    *) echo "install-deps: unknown group '$group'" >&2; exit 2 ;;
  esac
done

missing=()
for p in "${want[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
missing_locales=()
if [ "$want_locales" -eq 1 ]; then
  for l in "${locales[@]}"; do
    # locale -a writes ja_JP.utf8 for ja_JP.UTF-8.
    locale -a 2>/dev/null | grep -qix "${l%.UTF-8}.utf8" || missing_locales+=("$l")
  done
fi
[ ${#missing[@]} -eq 0 ] && [ ${#missing_locales[@]} -eq 0 ] && exit 0

sudo=""
if [ "$(id -u)" -ne 0 ]; then
  command -v sudo >/dev/null || { echo "install-deps: need root or sudo to install: ${missing[*]} ${missing_locales[*]}" >&2; exit 1; }
  sudo=sudo
fi
if [ ${#missing[@]} -gt 0 ]; then
  echo "Installing: ${missing[*]}" >&2
  export DEBIAN_FRONTEND=noninteractive
  $sudo apt-get update -qq
  $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
fi
if [ ${#missing_locales[@]} -gt 0 ]; then
  echo "Generating locales: ${missing_locales[*]}" >&2
  for l in "${missing_locales[@]}"; do
    $sudo sed -i "s/^# *\(${l} UTF-8\)/\1/" /etc/locale.gen
    grep -q "^${l} UTF-8" /etc/locale.gen || echo "${l} UTF-8" | $sudo tee -a /etc/locale.gen >/dev/null
  done
  $sudo locale-gen >/dev/null
fi
