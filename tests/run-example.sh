#!/usr/bin/env bash
# Runs a program headless and compares the screen it shows at its last key read with a stored
# screen (16,384 bytes).
#   run-example.sh PROGRAM EXPECTED.screen OUTDIR
# The program runs with the keys that EXPECTED.keys names beside the screen (UMO_KEYS, as a
# person would press them), or with none queued, so that its key reads return at once. On a
# mismatch OUTDIR keeps NAME.screen and NAME.png, the actual screen, beside the path of the
# expected picture.
set -u
program=$1 expected=$2 outdir=$3
name=$(basename "$expected" .screen)
mkdir -p "$outdir"
rm -f "$outdir/$name".* "$outdir/$name"-end.*

if [[ ! -f $expected ]]; then echo "missing $expected"; exit 1; fi
keys=()
if [[ -f ${expected%.screen}.keys ]]; then keys=("UMO_KEYS=$(<"${expected%.screen}.keys")"); fi
env -u UMO_KEYS -u UMO_SKIP_MARKER UMO_DISPLAY=headless UMO_SNAPSHOT="$outdir/$name" "${keys[@]}" \
  "$program"
rc=$?
if ((rc != 0)); then echo "$program exited with $rc"; exit 1; fi
actual=$outdir/$name.screen
if [[ ! -f $actual ]]; then echo "$program wrote no screen at a key read ($actual)"; exit 1; fi
if ! cmp -s "$expected" "$actual"; then
  differing=$(cmp -l "$expected" "$actual" | wc -l)
  echo "screen differs from $expected in $differing of 16384 bytes"
  echo "  expected: ${expected%.screen}.png"
  echo "  actual:   $outdir/$name.png"
  exit 1
fi
echo "screen as expected"
