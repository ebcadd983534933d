# Shared by the install checks. Exit 77 tells CTest a tool is missing (skip).
set -euo pipefail

APP_ID=org.cmbviewer.CmbViewer
MIME_TYPE=application/x-cmb-index
# Install folders below the prefix, as GNUInstallDirs gave them (set by CTest).
: "${BINDIR:=bin}" "${DATADIR:=share}" "${MANDIR:=share/man}"

failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }
skip() { echo "SKIP: $*" >&2; exit 77; }
need() { for t in "$@"; do command -v "$t" >/dev/null || skip "$t is not installed (scripts/install-deps.sh test)"; done; }
finish() { [ "$failures" -eq 0 ] || { echo "$failures check(s) failed" >&2; exit 1; }; }

# Value of KEY in the [Desktop Entry] group of a .desktop file.
desktop_value() {
  awk -F= -v key="$2" '/^\[/ { in_entry = ($0 == "[Desktop Entry]") }
                       in_entry && $1 == key { sub(/^[^=]*=/, ""); print; exit }' "$1"
}

# Every file an install holds, as "PACKAGE PATH" with PATH below the prefix.
# Listed on purpose: a stray install rule (a test program, a static library)
# or a file in the wrong package shows up as a failure.
# usage: package_files WITH_VIEWER(0|1)
package_files() {
  local p
  for p in cmbtool $([ "$1" = 1 ] && echo cmbviewer); do
    printf "$p %s\n" "$BINDIR/$p" "$MANDIR/man1/$p.1.gz" \
                     "$DATADIR/doc/$p/copyright" "$DATADIR/doc/$p/changelog.gz"
  done
  printf 'cmbtool %s\n' "$DATADIR/bash-completion/completions/cmbtool" \
                        "$DATADIR/zsh/vendor-completions/_cmbtool" \
                        "$DATADIR/fish/vendor_completions.d/cmbtool.fish"
  [ "$1" = 1 ] || return 0
  printf 'cmbviewer %s\n' "$DATADIR/applications/$APP_ID.desktop" \
                          "$DATADIR/metainfo/$APP_ID.metainfo.xml" \
                          "$DATADIR/mime/packages/$APP_ID.xml" \
                          "$DATADIR/kio/servicemenus/$APP_ID.extract-here.desktop" \
                          "$DATADIR/nemo/actions/$APP_ID.extract-here.nemo_action" \
                          "$DATADIR/file-manager/actions/$APP_ID.extract-here.desktop" \
                          "$DATADIR/icons/hicolor/scalable/apps/$APP_ID.svg" \
                          "$DATADIR/icons/hicolor/48x48/apps/$APP_ID.png" \
                          "$DATADIR/icons/hicolor/256x256/apps/$APP_ID.png"
}

# An installed program loads only the system's libraries (no RUNPATH or
# RPATH) and carries no .comment section (compiler versions).
check_program() {
  local dynamic
  dynamic=$(readelf -d "$1" 2>&1) || { fail "$1 is not an ELF program: $dynamic"; return 0; }
  if grep -qE '\((RUNPATH|RPATH)\)' <<<"$dynamic"; then
    fail "$1 has $(grep -oE '\((RUNPATH|RPATH)\).*' <<<"$dynamic")"
  fi
  if readelf -S -W "$1" | grep -E ' \.comment( |$)' >/dev/null; then fail "$1 keeps its .comment section"; fi
  return 0
}

# "WIDTH HEIGHT" of a PNG file, from its header; nothing for other files.
png_size() {
  [ "$(head -c 8 "$1" | od -An -tx1 | tr -d ' \n')" = 89504e470d0a1a0a ] || return 0
  od -An -tu1 -j16 -N8 "$1" |
    awk '{ printf "%d %d\n", (($1 * 256 + $2) * 256 + $3) * 256 + $4, (($5 * 256 + $6) * 256 + $7) * 256 + $8 }'
}

# The option names a program's help lists, one per line. Option lines look
# like "  -C, --directory <DIR>   Extracts into..."; the names come from the
# column before the description.
# usage: help_options PROGRAM [COMMAND]
help_options() {
  local help
  help=$(QT_QPA_PLATFORM=offscreen "$1" ${2:+"$2"} --help 2>/dev/null) || return 0
  grep -E '^ +-' <<<"$help" | sed -E 's/^ +//; s/ {2,}.*//' |
    grep -oE -- '(^|[ ,])--?[A-Za-z0-9][A-Za-z0-9-]*' | sed -E 's/^[ ,]//' | sort -u
}
