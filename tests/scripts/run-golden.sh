#!/usr/bin/env bash
# Runs one golden script and compares its output lines and screen with NAME.expected.
#   run-golden.sh UMO_SCRIPT DIR/NAME.script OUTDIR
# On a mismatch the diff is printed and OUTDIR keeps NAME.out, NAME.bin and NAME.png (the
# actual screen, 2x) for a look.
set -u
exe=$1 script=$2 outdir=$3
name=$(basename "$script" .script)
expected=${script%.script}.expected
mkdir -p "$outdir"
out=$outdir/$name.out bin=$outdir/$name.bin png=$outdir/$name.png
rm -f "$out" "$bin" "$png"

if [[ ! -f $expected ]]; then echo "missing $expected"; exit 1; fi
"$exe" --screen "$bin" --png "$png" --scale 2 "$script" >"$out"
rc=$?
if ((rc != 0)); then echo "umo-script exited with $rc"; exit 1; fi

ok=1
if ! diff -u --label "$name.expected" --label "actual output" <(head -n -1 "$expected") "$out"; then
  ok=0
fi
want=$(tail -n 1 "$expected")
got=$(sha256sum "$bin" | cut -d' ' -f1)
if [[ $want != "$got" ]]; then
  echo "screen: expected sha256 $want"
  echo "          actual sha256 $got"
  ok=0
fi
if ((ok)); then
  rm -f "$out" "$bin" "$png"
  exit 0
fi
echo "actual screen: $png"
exit 1
