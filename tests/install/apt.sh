#!/usr/bin/env bash
# Both packages install with apt on this system, work from /usr, register the
# file type through the system's triggers, and remove cleanly, leaving no file.
# The system is left as it was: skipped unless root, when apt is busy, when
# either package or any of its files is already there, or when apt would have
# to fetch other packages (scripts/install-deps.sh test installs them).
# usage: apt.sh PACKAGES_DIR VERSION WITH_VIEWER(0|1) SAMPLE_INDEX
source "$(dirname "$0")/common.sh"
out=$1 version=$2 viewer=$3 sample=$4
[ "$(id -u)" -eq 0 ] || skip "installing packages needs root"
need apt-get dpkg dpkg-query dpkg-deb flock
# One run at a time on this machine: another build's run would remove the
# packages under this one.
exec 9>/tmp/cmbviewer-package-apt.lock
flock -n 9 || skip "another run installs the packages"

arch=$(dpkg --print-architecture)
packages=(cmbtool)
[ "$viewer" = 1 ] && packages+=(cmbviewer)
debs=()
for p in "${packages[@]}"; do
  debs+=("$out/${p}_${version}_$arch.deb")
  [ -f "${debs[-1]}" ] || skip "no ${debs[-1]} (see package_build)"
  status=$(dpkg-query -W -f='${db:Status-Status}' "$p" 2>/dev/null || true)
  [ -z "$status" ] || [ "$status" = not-installed ] || skip "$p is on this system already ($status)"
done
files=$(for deb in "${debs[@]}"; do dpkg-deb -c "$deb"; done | awk '$1 !~ /^d/ { sub(/^\./, "", $6); print $6 }')
for f in $files; do
  [ ! -e "$f" ] || skip "$f exists already (a source install?)"
done

apt_get() { DEBIAN_FRONTEND=noninteractive apt-get -q -y -o DPkg::Lock::Timeout=0 "$@"; }
# What apt would install besides ours comes from the network: leave it.
others=$(apt_get install -s --no-install-recommends "${debs[@]}" 2>&1 | awk '$1 == "Inst" { print $2 }' |
         grep -vxE "$(IFS='|'; echo "${packages[*]}")" || true)
[ -z "$others" ] || skip "apt would also install $(echo $others)"

log=$(mktemp)
remove() {
  apt_get purge "${packages[@]}" >>"$log" 2>&1 || return 1
  for p in "${packages[@]}"; do
    status=$(dpkg-query -W -f='${db:Status-Status}' "$p" 2>/dev/null || true)
    [ -z "$status" ] || [ "$status" = not-installed ] || return 1
  done
}
installed=0
cleanup() {
  if [ "$installed" = 1 ]; then remove || { fail "apt purge failed"; cat "$log" >&2; }; fi
  rm -f "$log"
}
trap cleanup EXIT

if ! apt_get install --no-install-recommends "${debs[@]}" >"$log" 2>&1; then
  grep -qiE 'could not get lock|unable to acquire|is another process using it' "$log" && skip "apt is busy"
  installed=1   # whatever got in goes out again
  cat "$log" >&2
  fail "apt install failed"
  exit 1
fi
installed=1

for p in "${packages[@]}"; do
  [ "$(dpkg-query -W -f='${Version}' "$p")" = "$version" ] || fail "$p $version is not installed"
done
grep -qF "$version" <<<"$(/usr/bin/cmbtool --version 2>&1)" || fail "/usr/bin/cmbtool --version does not say $version"
/usr/bin/cmbtool list "$sample" >/dev/null || fail "the installed cmbtool cannot list $sample"
if [ "$viewer" = 1 ] && command -v update-mime-database >/dev/null; then
  # shared-mime-info's trigger compiled the file type into the system database.
  [ -f "/usr/share/mime/${MIME_TYPE}.xml" ] || fail "the trigger did not register $MIME_TYPE"
fi

remove || { fail "apt purge failed"; cat "$log" >&2; }
installed=0
for f in $files; do
  [ ! -e "$f" ] || fail "$f is left after removal"
done
if [ "$viewer" = 1 ]; then
  [ ! -e "/usr/share/mime/${MIME_TYPE}.xml" ] || fail "$MIME_TYPE is still registered after removal"
fi
finish
