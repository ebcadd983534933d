#!/usr/bin/env bash
# Measures cmbViewer against the tools people would use instead, side by side
# in one run, and prints one table of medians and ratios.
#
#   bench/run.sh            (BENCH_RUNS=N repeats each figure N times, default 5)
#   BENCH_ONLY="extract-small list" bench/run.sh
#                           runs only the sections named: extract-small,
#                           extract-big, list, window, create, mount, edit
#
# Data is generated on /dev/shm where it exists, so the disk does not decide.
set -euo pipefail
cd "$(dirname "$0")/.."
runs=${BENCH_RUNS:-5}
only=${BENCH_ONLY:-}
# wanted SECTION: whether BENCH_ONLY leaves the section in (all when unset)
wanted() { [ -z "$only" ] || [[ " $only " == *" $1 "* ]]; }
for section in $only; do
  case $section in
  extract-small | extract-big | list | window | create | mount | edit) ;;
  *) echo "bench: unknown section '$section' in BENCH_ONLY" >&2 && exit 2 ;;
  esac
done

scripts/install-deps.sh bench >&2
scripts/build.sh release >&2
bin=$PWD/build/release
tool=$bin/cli/cmbtool
gen=$bin/bench/cmb-bench-gen
window=$bin/bench/cmb-bench-window
floor=$bin/bench/cmb-bench-floor

base=/tmp
[ -d /dev/shm ] && [ -w /dev/shm ] && base=/dev/shm
work=$(mktemp -d "$base/cmbbench.XXXXXX")
trap 'rm -rf "$work"' EXIT
fs=$(df -T "$work" | awk 'NR==2 {print $2}')

rows=()
# row NAME OURS PEER PEERNAME UNIT
row() { rows+=("$1|$2|$3|$4|$5"); }

# median wall time in seconds of a command, with a preparation before each run
median() {
  local prepare=$1; shift
  rm -f "$work/h.json"
  if ! hyperfine --style none --runs "$runs" --warmup 1 --prepare "$prepare" \
      --export-json "$work/h.json" "$*" >"$work/h.log" 2>&1; then
    echo "bench: failed: $*" >&2
    tail -n 5 "$work/h.log" >&2
    exit 1
  fi
  jq -r '.results[0].median' "$work/h.json"
}

# peak resident memory in MiB of one run
peak_mib() {
  /usr/bin/time -f '%M' -o "$work/mem" "$@" >/dev/null 2>&1
  echo "scale=1; $(cat "$work/mem") / 1024" | bc
}

echo "== generating data in $work ($fs)" >&2
if wanted window || wanted create || wanted mount; then
  "$gen" --tree "$work/small" 20000 0 8192
  tar -cf "$work/small.tar" -C "$work/small/tree" .
fi
if wanted extract-big || wanted create || wanted mount; then
  "$gen" --tree "$work/big" 8 $((64 << 20)) $((64 << 20))
  tar -cf "$work/big.tar" -C "$work/big/tree" .
fi
wanted window && "$gen" --no-data "$work/huge" 1000000 0 8192

# wall seconds and processor seconds (user + system, of every process the
# command ran) of one run of a shell command; run in a subshell of its own,
# whose children are the command's alone
elapsed() {
  local start end
  start=$EPOCHREALTIME
  eval "$1"
  end=$EPOCHREALTIME
  times >"$work/times" # a builtin: no subshell of its own, so it sees the children
  awk -v s="$start" -v e="$end" 'NR == 2 { split($0, t, /[ ms]+/)
    printf "%.6f %.3f\n", e - s, 60 * t[1] + t[2] + 60 * t[3] + t[4] }' "$work/times"
}
# median of column K of the pairs file, or of a command's output lines
median_of() { sort -g | awk '{v[NR]=$1} END {print v[int((NR+1)/2)]}'; }
# interleaved NAME PEERNAME OURS PEER [PREPARE] [cpu]: rounds alternate the
# two commands, each after PREPARE (not timed); the row holds the median
# times and the median of the per-round ratios; with "cpu", a second row
# does the same for the processor time
interleaved() {
  local i a b prepare=${5:-:}
  : >"$work/pairs"
  eval "$prepare"; eval "$3"; eval "$prepare"; eval "$4" # warm-up
  for ((i = 0; i < runs; i++)); do
    eval "$prepare"; a=$(elapsed "$3")
    eval "$prepare"; b=$(elapsed "$4")
    echo "$a $b" >>"$work/pairs" # wall cpu wall cpu
  done
  rows+=("$1|$(awk '{print $1}' "$work/pairs" | median_of)|$(awk '{print $3}' "$work/pairs" | median_of)|$2|s|$(
    awk '{print $1 / $3}' "$work/pairs" | median_of)")
  if [ "${6:-}" = cpu ]; then
    rows+=("$1, processor time|$(awk '{print $2}' "$work/pairs" | median_of)|$(awk '{print $4}' "$work/pairs" | median_of)|$2|s|$(
      awk '$4 > 0 {print $2 / $4}' "$work/pairs" | median_of)")
  fi
}
disk=$(mktemp -d "${BENCH_DISK:-/var/tmp}/cmbbench-disk.XXXXXX")
trap 'rm -rf "$work" "$disk"' EXIT
out=$work/out
fresh="rm -rf $out && mkdir -p $out"
# the same archive and tree on tmpfs and on the disk (a folder under /var/tmp
# unless BENCH_DISK names another): 20,000 entries over 500 folders, taken in
# turn or one folder after another, tar's archive in the same order; and 8
# entries of 64 MiB. Each round writes into an empty folder; on the disk the
# round before is synced first, so that no command pays for another's
# writeback.
for where in "$work" "$disk"; do
  wfs=$(df -T "$where" | awk 'NR==2 {print $2}')
  out=$where/out
  fresh="rm -rf $out && mkdir -p $out"
  [ "$where" = "$disk" ] && fresh="$fresh && sync"
  if wanted extract-small; then
  echo "== 1. extract 20,000 small entries ($wfs)" >&2
  for layout in interleaved grouped; do
    xs=$where/x-$layout
    "$gen" --tree --layout "$layout" "$xs" 20000 0 8192
    tar -cf "$xs.tar" -C "$xs/tree" -T "$xs/tree.list"
    interleaved "extract 20,000 entries of 0-8 KiB, 500 folders $layout ($wfs)" "GNU tar -xf" \
      "$tool extract -q -C $out $xs/archive.cmb" "tar -xf $xs.tar -C $out" "$fresh" cpu
    [ "$layout" = interleaved ] || continue
    # The floor of the row above: the same files made from memory on two
    # threads, nothing read, as the extraction makes them and as tar does.
    (cd "$xs/tree" && tr '\n' '\0' <"$xs/tree.list" | xargs -0 stat -c $'%s\t%n') >"$xs/sized.list"
    for how in anonymous named; do
      interleaved "floor: the same files made $how, bare, two threads ($wfs)" "GNU tar -xf" \
        "$floor files $how 2 $xs/sized.list $out" "tar -xf $xs.tar -C $out" "$fresh" cpu
    done
  done
  interleaved "extract 20,000 entries of 0-8 KiB, 500 folders grouped ($wfs)" "bsdtar -xf" \
    "$tool extract -q -C $out $xs/archive.cmb" "bsdtar -xf $xs.tar -C $out" "$fresh"
  rm -rf "$where"/x-interleaved* "$where"/x-grouped*
  fi

  wanted extract-big || continue
  echo "== 2. extract 8 entries of 64 MiB ($wfs)" >&2
  big=$work/big bigtar=$work/big.tar
  if [ "$where" = "$disk" ]; then
    big=$disk/big bigtar=$disk/big/big.tar
    mkdir -p "$big" && cp "$work/big/archive.cmb" "$work/big/archive.bin" "$work/big.tar" "$big/"
  fi
  interleaved "extract 8 x 64 MiB ($wfs)" "cp of the data file" \
    "$tool extract -q -C $out $big/archive.cmb" "cp $big/archive.bin $out/" "$fresh" cpu
  interleaved "extract 8 x 64 MiB ($wfs)" "GNU tar -xf" \
    "$tool extract -q -C $out $big/archive.cmb" "tar -xf $bigtar -C $out" "$fresh"
  # Its floor: the data file copied in the kernel into eight files, on two threads.
  interleaved "floor: the data file copied into 8 files, bare, two threads ($wfs)" "cp of the data file" \
    "$floor copy $big/archive.bin 8 $out" "cp $big/archive.bin $out/" "$fresh" cpu
  [ "$where" = "$disk" ] && rm -rf "$big"
  rm -rf "$out"
done
out=$work/out
fresh="rm -rf $out && mkdir -p $out"
if wanted extract-big; then
rm -rf "$out"; mkdir -p "$out"
m_ours=$(peak_mib "$tool" extract -q -C "$out" "$work/big/archive.cmb")
rm -rf "$out"; mkdir -p "$out"
m_cp=$(peak_mib cp "$work/big/archive.bin" "$out/")
rm -rf "$out"; mkdir -p "$out"
m_tar=$(peak_mib tar -xf "$work/big.tar" -C "$out")
row "peak memory, extract 8 x 64 MiB" "$m_ours" "$m_cp" "cp" MiB
row "peak memory, extract 8 x 64 MiB" "$m_ours" "$m_tar" "GNU tar -xf" MiB
rm -rf "$out"
fi

lookup=$bin/bench/cmb-index-lookup
utf8=$bin/bench/cmb-utf8-validate
tree=$bin/bench/cmb-name-tree
if wanted list; then
echo "== 3. list and load 1,000,000 entries (tmpfs and disk)" >&2
for where in "$work" "$disk"; do
  wfs=$(df -T "$where" | awk 'NR==2 {print $2}')
  "$gen" --no-data "$where/sj" 1000000 0 8192
  "$gen" --no-data --utf8 "$where/u8" 1000000 0 8192
  interleaved "list 1,000,000 CP932 entries ($wfs)" "iconv -f cp932 -t utf-8" \
    "$tool list $where/sj/archive.cmb >/dev/null" "iconv -f cp932 -t utf-8 $where/sj/archive.cmb >/dev/null"
  interleaved "list 1,000,000 UTF-8 entries ($wfs)" "wc -l of the index" \
    "$tool list $where/u8/archive.cmb >/dev/null" "wc -l $where/u8/archive.cmb >/dev/null"
  # Its floor: the index read twice on two threads, as detecting the encoding first asks.
  interleaved "floor: the UTF-8 index read twice, bare, two threads ($wfs)" "wc -l of the index" \
    "$floor read $where/u8/archive.cmb 2" "wc -l $where/u8/archive.cmb >/dev/null"
  # And with the two checks of its bytes that the listing makes, nothing else.
  interleaved "floor: the UTF-8 index read and checked twice, bare, two threads ($wfs)" "wc -l of the index" \
    "$utf8 --listing-floor $where/u8/archive.cmb" "wc -l $where/u8/archive.cmb >/dev/null"
  : >"$work/core"
  for ((i = 0; i < runs; i++)); do "$lookup" "$where/sj/archive.cmb" --core 2>/dev/null >>"$work/core"; done
  med() { awk -v k="$1" '$1 == k {print $2}' "$work/core" | sort -n | awk '{v[NR]=$1} END {print v[int((NR+1)/2)]}'; }
  row "core: load 1,000,000 entries + build the lookup ($wfs)" "$(med core_seconds)" "" "" s
  row "core: the same, processor time of both threads ($wfs)" "$(med core_cpu_seconds)" "" "" s
  row "memory per loaded entry ($wfs)" "$(med bytes_per_entry)" "" "" B
  row "memory per loaded entry with the lookup ($wfs)" "$(med bytes_with_lookup)" "" "" B
  rm -rf "$where/sj" "$where/u8"
done
for layout in grouped interleaved; do
  flag=; [ $layout = interleaved ] && flag=--interleaved
  "$tree" $flag 1000000 20000 2>/dev/null >"$work/tree"
  tv() { awk -v k="$1" '$1 == k {print $2}' "$work/tree"; }
  row "core: folder tree of 1,000,000 entries, 20,000 folders $layout" "$(tv tree_seconds)" "" "" s
  row "core: folder tree memory per entry ($layout)" "$(tv tree_bytes_per_entry)" "$(tv store_bytes_per_entry)" "the flat entries" B
done
"$utf8" 1000000 2>/dev/null >"$work/utf8"
uv() { awk -v k="$1" '$1 == k {print $2}' "$work/utf8"; }
row "core: UTF-8 check of a 1,000,000-name index, whole text" "$(uv whole_core_seconds)" "$(uv whole_qt_seconds)" "QByteArrayView::isValidUtf8" s
row "core: UTF-8 check of 1,000,000 names, one by one" "$(uv names_core_seconds)" "$(uv names_qt_seconds)" "QByteArrayView::isValidUtf8" s
fi

if [ -x "$window" ] && wanted window; then
  echo "== 4. the window" >&2
  "$gen" --no-data "$work/w100k" 100000 0 8192
  for n in 100k 1m; do
    index=$work/w$n/archive.cmb
    [ "$n" = 1m ] && index=$work/huge/archive.cmb
    QT_QPA_PLATFORM=offscreen "$window" open "$index" "$runs" > "$work/w.txt"
    row "window: open $n entries (core load included)" "$(awk '/^open/ {print $2}' "$work/w.txt")" "" "" s
    row "window: core load alone, $n entries" "$(awk '/^load/ {print $2}' "$work/w.txt")" "" "" s
    row "window: name lookup, built after the first paint, $n entries" "$(awk '/^lookup/ {print $2}' "$work/w.txt")" "" "" s
    row "window: select all, $n entries" "$(awk '/^selectall/ {print $2}' "$work/w.txt")" "" "" s
    row "window: first paint, $n entries" "$(awk '/^paint/ {print $2}' "$work/w.txt")" "" "" s
    row "window: sort by name, $n entries" "$(awk '/^sort_name/ {print $2}' "$work/w.txt")" "" "" s
    row "window: sort by size, $n entries" "$(awk '/^sort_size/ {print $2}' "$work/w.txt")" "" "" s
    row "window: sort by offset, $n entries" "$(awk '/^sort_offset/ {print $2}' "$work/w.txt")" "" "" s
    row "window: slowest filter keystroke, $n entries" "$(awk '/^filter/ {print $2}' "$work/w.txt")" "" "" s
    row "window: heap per entry (archive alone), $n entries" "$(awk '/^bytes_window/ {print $2}' "$work/w.txt")" "$(awk '/^bytes_archive/ {print $2}' "$work/w.txt")" "the archive alone" B
  done
  # The folder tree beside the flat list's rows above (the flat list as the peer).
  folders=$bin/bench/cmb-bench-folders
  QT_QPA_PLATFORM=offscreen "$folders" "$runs" 1000000 20000 > "$work/f.txt"
  fv() { awk -v k="$1" '$1 == k {print $2}' "$work/f.txt"; }
  row "window: folder tree on, 1m entries in 20,000 folders (limit 0.2 s)" "$(fv tree_on)" "" "" s
  row "window: folder tree on, processor time" "$(fv tree_on_cpu)" "" "" s
  row "window: open a folder of 100,000 entries (limit 0.05 s)" "$(fv tree_open_big)" "" "" s
  row "window: folder tree, sort by name within folders (limit 1 s)" "$(fv tree_sort_name)" "$(awk '/^sort_name/ {print $2}' "$work/w.txt")" "the flat list" s
  row "window: folder tree, sort by size within folders (limit 1 s)" "$(fv tree_sort_size)" "$(awk '/^sort_size/ {print $2}' "$work/w.txt")" "the flat list" s
  row "window: folder tree, slowest filter keystroke (limit 0.2 s)" "$(fv tree_filter)" "$(awk '/^filter/ {print $2}' "$work/w.txt")" "the flat list" s
  row "window: folder tree, that keystroke's processor time" "$(fv tree_filter_cpu)" "" "" s
  row "window: folder tree heap per entry beyond the flat list (limit 40)" "$(fv tree_bytes_more)" "$(fv flat_bytes)" "the flat list's own" B
  echo "== 5. write out 20,000 entries through the window" >&2
  ours=$(median "$fresh" "QT_QPA_PLATFORM=offscreen $window writeout $work/small/archive.cmb $out")
  cli=$(median "$fresh" "$tool extract -q -C $out $work/small/archive.cmb")
  row "window: write out 20,000 entries" "$ours" "$cli" "cmbtool extract" s
  echo "== 6. preview pane" >&2
  preview=$bin/bench/cmb-bench-preview
  QT_QPA_PLATFORM=offscreen "$preview" make "$work/preview" 2>/dev/null
  QT_QPA_PLATFORM=offscreen "$preview" run "$work/preview/archive.cmb" "$runs" > "$work/p.txt"
  pv() { awk -v k="$1" '$1 == k {print $2}' "$work/p.txt"; }
  head -c 65536 "$work/preview/big.png" > "$work/head64k"
  hexd=$(median true "hexdump -C $work/head64k > /dev/null")
  row "preview: 64 MiB PNG shows (limit 1 s)" "$(pv image)" "" "" s
  row "preview: hex dump of a 64 MiB entry (limit 0.05 s)" "$(pv hex)" "$hexd" "hexdump -C of 64 KiB" s
  row "preview: window per focus move, median (limit 0.005 s)" "$(pv step)" "" "" s
  row "preview: window per focus move, 99th percentile" "$(pv step99)" "" "" s
  row "preview: window CPU per focus move, 99th percentile" "$(pv stepcpu99)" "" "" s
  row "preview: window per move holding Down, 100k entries" "$(pv hold)" "" "" s
fi

if wanted create; then
echo "== 6. create from the extraction trees (tmpfs and disk)" >&2
# Outputs are replaced round after round, as each tool replaces its own.
cp -r "$work/small/tree" "$disk/small"
cp -r "$work/big/tree" "$disk/big"
for where in "$work" "$disk"; do
  wfs=$(df -T "$where" | awk 'NR==2 {print $2}')
  small=$work/small/tree big=$work/big/tree
  [ "$where" = "$disk" ] && small=$disk/small big=$disk/big
  cout=$where/cout
  rm -rf "$cout" && mkdir -p "$cout"
  interleaved "create from 20,000 files of 0-8 KiB ($wfs)" "GNU tar -cf" \
    "$tool create -q -C $small $cout/x.cmb" "tar -cf $cout/x.tar -C $small ." : cpu
  interleaved "create from 8 x 64 MiB ($wfs)" "cp -rT of the tree" \
    "$tool create -q -C $big $cout/x.cmb" "cp -rT $big $cout/tree"
  rm -rf "$cout" && mkdir -p "$cout"
  m_ours=$(peak_mib "$tool" create -q -C "$big" "$cout/x.cmb")
  m_cp=$(peak_mib cp -rT "$big" "$cout/tree")
  row "peak memory, create from 8 x 64 MiB ($wfs)" "$m_ours" "$m_cp" "cp -rT" MiB
  rm -rf "$cout"
done
rm -rf "$disk/small" "$disk/big"
fi

if ! wanted mount; then
  :
elif [ -w /dev/fuse ] && command -v fusermount3 >/dev/null; then
  echo "== 7. mount (FUSE)" >&2
  mnt=$work/mnt
  mkdir -p "$mnt"
  "$gen" "$work/m1m" 1000000 0 64
  unmount="fusermount3 -u $mnt 2>/dev/null || true"
  # remount INDEX: the command that mounts INDEX afresh at $mnt (the kernel forgets the last mount)
  remount() { echo "$unmount; $tool mount $1 $mnt >/dev/null 2>&1"; }
  ready=$(median "$unmount" "$tool mount $work/m1m/archive.cmb $mnt")
  eval "$unmount"
  row "mount 1,000,000 entries: ready (limit 0.5 s)" "$ready" "" "" s
  row "mount 1,000,000 entries: find, lines counted by wc -l (limit 2 s)" \
    "$(median "$(remount "$work/m1m/archive.cmb")" "find $mnt | wc -l")" "" "" s
  server=$(pgrep -f -- "mount $work/m1m/archive.cmb $mnt" | head -1)
  rss=$(awk '/^VmRSS/ {print $2}' "/proc/$server/status")
  row "mount 1,000,000 entries: memory of the mount process per entry (limit 100)" \
    "$(echo "scale=1; $rss * 1024 / 1000000" | bc)" "" "" B
  eval "$unmount"
  # The archive of 20,000 entries and 1.5 GB (0-150 KiB each, as section 8
  # changes), then 20,000 entries of 0-8 KiB and 8 of 64 MiB. The last rows of
  # each set, the same tree as plain files on tmpfs, show what cat and cp -r
  # of so many files cost without a mount.
  "$gen" --tree "$work/large" 20000 0 153600
  for set in large small big; do
    case $set in
      large) label="20,000 entries, 1.5 GB" ;;
      small) label="20,000 entries of 0-8 KiB" ;;
      big) label="8 entries of 64 MiB" ;;
    esac
    interleaved "mount, $label: cat of every file (limit 1.5)" "cat of the data file" \
      "find $mnt -type f -exec cat {} + >/dev/null" "cat $work/$set/archive.bin >/dev/null" \
      "$(remount "$work/$set/archive.cmb")"
    interleaved "mount, $label: cp -r out of it (limit 1.3)" "cmbtool extract" \
      "cp -r $mnt/. $out" "$tool extract -q -C $out $work/$set/archive.cmb" \
      "$(remount "$work/$set/archive.cmb"); $fresh"
    interleaved "no mount, $label: cat of every file of the tree on tmpfs" "cat of the data file" \
      "find $work/$set/tree -type f -exec cat {} + >/dev/null" "cat $work/$set/archive.bin >/dev/null"
    interleaved "no mount, $label: cp -r of the tree on tmpfs" "cmbtool extract" \
      "cp -r $work/$set/tree/. $out" "$tool extract -q -C $out $work/$set/archive.cmb" "$fresh"
  done
  rm -rf "$work/large"
  eval "$unmount"
  rm -rf "$work/m1m"
else
  echo "bench: no /dev/fuse or fusermount3: mount figures left out" >&2
fi

if wanted edit; then
echo "== 8. change an archive of 20,000 entries and 1.5 GB (tmpfs)" >&2
# Entries of 0-150 KiB, 75 KiB on average; one more of 1 MiB to replace. zip
# works on the same tree, stored (-0).
edit=$work/edit
"$gen" --tree "$edit" 20000 0 153600
head -c $((1 << 20)) /dev/urandom >"$edit/tree/replace.bin"
"$tool" update -q -C "$edit/tree" "$edit/archive.cmb" replace.bin
"$tool" compact -q "$edit/archive.cmb"
(cd "$edit/tree" && zip -q -0 -r ../tree.zip .)
# Each round replaces the file anew; the data file grows by 1 MiB a round.
interleaved "replace one 1 MiB entry of 20,000 (1.5 GB) and save (tmpfs)" "zip -0 -u" \
  "$tool update -q -C $edit/tree $edit/archive.cmb replace.bin" \
  "(cd $edit/tree && zip -q -0 -u ../tree.zip replace.bin)" "touch $edit/tree/replace.bin"
# 100 entries spread over the archive; the index is put back before each round.
"$tool" list "$edit/archive.cmb" | awk 'NR % 200 == 1' | head -n 100 >"$edit/delete.list"
cp "$edit/archive.cmb" "$edit/pristine.cmb"
mapfile -t victims <"$edit/delete.list"
printf '%q ' "${victims[@]}" >"$edit/delete.args"
del=$(median "cp $edit/pristine.cmb $edit/archive.cmb" "$tool delete -q $edit/archive.cmb $(cat "$edit/delete.args")")
row "delete 100 entries of 20,000 (1.5 GB) and save (tmpfs)" "$del" "" "" s
interleaved "compact a data file of 1.5 GB (tmpfs)" "cp of the data file" \
  "$tool compact -q $edit/archive.cmb" "cp $edit/archive.bin $edit/copy.bin" "rm -f $edit/copy.bin"
rm -rf "$edit"
fi

cores=$(nproc)
mem=$(free -g | awk '/^Mem:/ {print $2 " GiB"}')
echo
echo "cmbViewer benchmark, $(date -u +%Y-%m-%d), $cores cores, $mem, data on $fs, median of $runs runs"
echo
printf '| %s | %s | %s | %s | %s |\n' "figure" "cmbViewer" "peer" "peer's figure" "ratio"
printf '|---|---|---|---|---|\n'
for r in "${rows[@]}"; do
  IFS='|' read -r name ours peer peername unit ratio <<<"$r"
  if [ -n "$peer" ]; then
    [ -n "$ratio" ] || ratio=$(echo "scale=4; $ours / $peer" | bc)
    printf '| %s | %.3f %s | %s | %.3f %s | %.2f |\n' "$name" "$ours" "$unit" "$peername" "$peer" "$unit" "$ratio"
  else
    printf '| %s | %.3f %s | | | |\n' "$name" "$ours" "$unit"
  fi
done
