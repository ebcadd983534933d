#!/usr/bin/env bash
# cpack builds two Debian packages named as Debian expects: cmbtool, which
# needs no graphical library, and cmbviewer, which needs that very cmbtool.
# Together they hold exactly what a plain install holds, with no file in both.
# usage: deb.sh PACKAGES_DIR VERSION WITH_VIEWER(0|1) STAGE
source "$(dirname "$0")/common.sh"
out=$1 version=$2 viewer=$3 stage=$4
need dpkg-deb dpkg-shlibdeps dpkg readelf

arch=$(dpkg --print-architecture)
packages=(cmbtool)
[ "$viewer" = 1 ] && packages+=(cmbviewer)
made=$(cd "$out" && ls ./*.deb 2>/dev/null | sed 's|^\./||' | sort)
wanted=$(printf "%s_${version}_$arch.deb\n" "${packages[@]}" | sort)
[ "$made" = "$wanted" ] || fail "cpack made '$(echo $made)', expected '$(echo $wanted)'"

tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
# Depends as "a, b (>= 1), c | d": one line per alternative, version kept.
depends_of() { dpkg-deb -f "$1" Depends | sed 's/, */\n/g; s/ *| */\n/g'; }
has_depends() { grep -qE "^$2( |$)" <<<"$(depends_of "$1")"; }

summaries=()
for p in "${packages[@]}"; do
  deb=$out/${p}_${version}_$arch.deb
  [ -f "$deb" ] || continue
  field() { dpkg-deb -f "$deb" "$1"; }
  [ "$(field Package)" = "$p" ] || fail "$p: Package: $(field Package)"
  [ "$(field Version)" = "$version" ] || fail "$p: Version: $(field Version)"
  [ "$(field Architecture)" = "$arch" ] || fail "$p: Architecture: $(field Architecture)"
  for f in Maintainer Section Priority Homepage Description Installed-Size; do
    [ -n "$(field "$f")" ] || fail "$p: no $f field"
  done
  summaries+=("$(field Description | sed -n 1p)")

  contents=$(dpkg-deb -c "$deb")
  # Files owned by anyone but root would be installed so.
  awk '{ print $2 }' <<<"$contents" | grep -vx 'root/root' && fail "$p: files not owned by root/root"
  # The triggers of shared-mime-info, desktop-file-utils and the icon theme
  # update the caches; a package must not ship caches of its own.
  grep -qE '/mime/(mime\.cache|globs2?)$|mimeinfo\.cache$|icon-theme\.cache$' <<<"$contents" &&
    fail "$p: ships a generated cache"
  awk '$1 !~ /^d/ { print $6 }' <<<"$contents" | sed 's|^\./usr/||' | sort >"$tmp/$p.files"
  wanted=$(package_files "$viewer" | awk -v p="$p" '$1 == p { print $2 }' | sort)
  [ "$(cat "$tmp/$p.files")" = "$wanted" ] ||
    fail "$p holds other files than expected: $(diff <(echo "$wanted") "$tmp/$p.files" | grep '^[<>]' | tr '\n' ' ')"

  mkdir "$tmp/$p"
  dpkg-deb -x "$deb" "$tmp/$p"
  check_program "$tmp/$p/usr/$BINDIR/$p"

  # dpkg-shlibdeps found the libraries.
  for lib in libc6 libqt6core6; do has_depends "$deb" "$lib" || fail "$p: Depends lacks $lib: $(field Depends)"; done
  # The window's platform plugins come with libqt6gui6; qt6-qpa-plugins holds
  # others it does not use.
  has_depends "$deb" qt6-qpa-plugins && fail "$p: depends on qt6-qpa-plugins: $(field Depends)"
done

tool=$out/cmbtool_${version}_$arch.deb
if [ -f "$tool" ]; then
  # The command-line tool runs on servers without a display: nothing graphical.
  gui=$(depends_of "$tool" | grep -E '^(libqt6(gui|widgets|svg|opengl|dbus)|libx|libxcb|libgl|libegl|libwayland|libfontconfig|libfreetype|qt6-)' || true)
  [ -z "$gui" ] || fail "cmbtool depends on graphical packages: $(echo $gui)"
  needed=$(readelf -d "$tmp/cmbtool/usr/$BINDIR/cmbtool" | grep -oE 'libQt6[A-Za-z]+' | sort -u)
  [ "$needed" = libQt6Core ] || fail "cmbtool links $(echo $needed), expected libQt6Core only"
  # mount: the FUSE library, and fusermount3 for mounting as a user.
  has_depends "$tool" libfuse3-3 || fail "cmbtool: Depends lacks libfuse3-3: $(dpkg-deb -f "$tool" Depends)"
  grep -qw fuse3 <<<"$(dpkg-deb -f "$tool" Recommends)" ||
    fail "cmbtool: Recommends lacks fuse3: $(dpkg-deb -f "$tool" Recommends)"
fi

viewerdeb=$out/cmbviewer_${version}_$arch.deb
if [ "$viewer" = 1 ] && [ -f "$viewerdeb" ]; then
  # Exactly this version of cmbtool: the two come from one build.
  has_depends "$viewerdeb" "cmbtool \(= $version\)" ||
    fail "cmbviewer does not depend on cmbtool (= $version): $(dpkg-deb -f "$viewerdeb" Depends)"
  # Linked (libqt6gui6, with the platform plugins, and libqt6widgets6) and
  # loaded at run time (the SVG icon plugin).
  for p in libqt6gui6 libqt6widgets6 libqt6svg6; do
    has_depends "$viewerdeb" "$p" || fail "cmbviewer: Depends lacks $p: $(dpkg-deb -f "$viewerdeb" Depends)"
  done
  # Qt's Japanese texts only translate its standard buttons: the window works
  # without them, so they must not be forced on a system.
  has_depends "$viewerdeb" qt6-translations-l10n &&
    fail "cmbviewer: qt6-translations-l10n is a Depends: $(dpkg-deb -f "$viewerdeb" Depends)"
  recommends=$(dpkg-deb -f "$viewerdeb" Recommends)
  grep -qF 'fonts-ipafont-gothic | fonts-noto-cjk' <<<"$recommends" ||
    fail "cmbviewer: Recommends lacks a Japanese font: $recommends"
  grep -qE '(^|, )qt6-translations-l10n(,|$)' <<<"$recommends" ||
    fail "cmbviewer: Recommends lacks qt6-translations-l10n: $recommends"
  # dpkg refuses to install two packages that own one file.
  both=$(comm -12 "$tmp/cmbtool.files" "$tmp/cmbviewer.files")
  [ -z "$both" ] || fail "files in both packages: $(echo $both)"
  [ "${summaries[0]}" != "${summaries[1]}" ] || fail "both packages have the summary '${summaries[0]}'"
fi

# Nothing a plain install holds is left out of the packages.
staged=$(cd "$stage" && find . -type f -o -type l | sed 's|^\./||' | sort)
packed=$(cat "$tmp"/*.files | sort)
[ "$staged" = "$packed" ] ||
  fail "the packages differ from a plain install: $(diff <(echo "$staged") <(echo "$packed") | grep '^[<>]' | tr '\n' ' ')"
finish
