#!/usr/bin/env bash
# The staging prefix holds exactly the expected files, and they agree with
# each other: the names the desktop file points at are installed.
# Installed programs have no RUNPATH and no .comment section; the bitmap icons
# have the sizes their folders promise.
# usage: files.sh STAGE VERSION WITH_VIEWER(0|1) SAMPLE_INDEX   env: BINDIR DATADIR MANDIR
source "$(dirname "$0")/common.sh"
stage=$1 version=$2 viewer=$3 sample=$4
need readelf

actual=$(cd "$stage" && find . -type f -o -type l | sed 's|^\./||' | sort)
wanted=$(package_files "$viewer" | cut -d' ' -f2- | sort)
missing=$(comm -13 <(echo "$actual") <(echo "$wanted"))
extra=$(comm -23 <(echo "$actual") <(echo "$wanted"))
[ -z "$missing" ] || fail "not installed: $(echo $missing)"
[ -z "$extra" ] || fail "installed but not expected: $(echo $extra)"

for b in cmbtool cmbviewer; do
  f=$stage/$BINDIR/$b
  [ -e "$f" ] || continue
  [ -x "$f" ] || fail "$f is not executable"
  check_program "$f"
done
# The changelog's newest entry must be this version, as dpkg and apt show it.
top=$(gzip -dc "$stage/$DATADIR/doc/cmbtool/changelog.gz" | sed -n '1s/^cmbviewer (\([^)]*\)).*/\1/p')
[ "$top" = "$version" ] || fail "newest changelog entry is '$top', the project is $version"

# The installed program runs on its own, without the build tree beside it.
"$stage/$BINDIR/cmbtool" list "$sample" >/dev/null || fail "installed cmbtool cannot list $sample"

if [ "$viewer" = 1 ]; then
  desktop=$stage/$DATADIR/applications/$APP_ID.desktop
  metainfo=$stage/$DATADIR/metainfo/$APP_ID.metainfo.xml
  mimexml=$stage/$DATADIR/mime/packages/$APP_ID.xml
  icon=$stage/$DATADIR/icons/hicolor/scalable/apps/$APP_ID.svg

  exec_bin=$(desktop_value "$desktop" Exec | cut -d' ' -f1)
  [ -x "$stage/$BINDIR/$exec_bin" ] || fail "Exec=$exec_bin is not an installed program"
  [ "$(desktop_value "$desktop" Icon)" = "$APP_ID" ] || fail "Icon= is not $APP_ID"
  [ "$(desktop_value "$desktop" MimeType)" = "$MIME_TYPE;" ] || fail "MimeType= is not $MIME_TYPE;"
  grep -q "<mime-type type=\"$MIME_TYPE\">" "$mimexml" || fail "$mimexml does not define $MIME_TYPE"
  grep -q "<launchable type=\"desktop-id\">$APP_ID.desktop</launchable>" "$metainfo" || fail "metainfo does not launch $APP_ID.desktop"
  grep -q "<id>$APP_ID</id>" "$metainfo" || fail "metainfo id is not $APP_ID"

  # The newest release listed must be this version, or software centres show a stale one.
  newest=$(grep -o '<release version="[^"]*"' "$metainfo" | sed -n 1p | cut -d'"' -f2)
  [ "$newest" = "$version" ] || fail "newest release in metainfo is '$newest', the project is $version"

  # "Extract Here" in each file manager runs the installed cmbtool on the
  # index it is given and makes a folder named after it beside it, with
  # the entries in it; a second run makes "NAME (2)". The menus find .cmb
  # files by the file type this package defines.
  work=$(mktemp -d)
  trap 'rm -rf "$work"' EXIT
  for menu in kio/servicemenus/$APP_ID.extract-here.desktop \
              nemo/actions/$APP_ID.extract-here.nemo_action \
              file-manager/actions/$APP_ID.extract-here.desktop; do
    file=$stage/$DATADIR/$menu
    grep -qiE "^Mime-?Types?=$MIME_TYPE;" "$file" || fail "$menu is not for $MIME_TYPE"
    grep -qx 'Name\[ja\]=ここに展開' "$file" || fail "$menu has no Japanese name ここに展開"
    grep -qx 'Name=Extract Here' "$file" || fail "$menu is not named Extract Here"
    command=$(grep -m1 '^Exec=' "$file" | cut -d= -f2-)
    [ "${command%% *}" = cmbtool ] || fail "$menu: Exec=$command does not run cmbtool"
    rm -rf "$work"/* && mkdir "$work/my archive"
    cp "$sample" "${sample%.cmb}.bin" "$work/my archive/"
    base=$(basename "$sample" .cmb)
    for round in 1 2; do
      # The file manager puts the path in for %f or %F as one word.
      read -ra words <<<"$command"
      words=("${words[@]/#%[fF]/$work/my archive/$base.cmb}")
      (cd / && PATH=$stage/$BINDIR:$PATH "${words[@]}") || fail "$menu: '$command' failed"
    done
    for folder in "$base" "$base (2)"; do
      want=$("$stage/$BINDIR/cmbtool" list "$sample" | tr '\\' / | sort)
      got=$(cd "$work/my archive/$folder" 2>/dev/null && find . -type f | sed 's|^\./||' | sort)
      [ "$got" = "$want" ] || fail "$menu: '$folder' holds '$(echo $got)', expected '$(echo $want)'"
    done
  done

  # A scalable icon must be an SVG document, not a renamed bitmap.
  if command -v xmllint >/dev/null; then
    [ "$(xmllint --xpath 'local-name(/*)' "$icon" 2>/dev/null)" = svg ] || fail "$icon is not an SVG document"
  else
    grep -q '<svg' "$icon" || fail "$icon is not an SVG document"
  fi
  for size in 48 256; do
    png=$stage/$DATADIR/icons/hicolor/${size}x$size/apps/$APP_ID.png
    got=$(png_size "$png")
    [ "$got" = "$size $size" ] || fail "$png: '${got:-not a PNG}', expected $size x $size pixels"
  done
fi
finish
