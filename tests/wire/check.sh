#!/usr/bin/env bash
# check.sh TRAFFIC DECODERS SIGROK_CLI: the virtual board's wire (vt-wire-traffic), read by
# sigrok's SPI decoder with the chip's decoder from DECODERS stacked on it, gives on each
# port's chip select the same commands in the same words, in Chinese and in English, as the
# program puts the transfers the bridge library reported.
set -euo pipefail
traffic=$1 decoders=$2 sigrok=$3
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
"$traffic" "$out"
mode=$(cat "$out/mode")
cpol=$(( mode >> 1 & 1 )) cpha=$(( mode & 1 ))
status=0
for port in 1 2; do
  select=$(sed -n "s/^\$var wire 1 . \(cs${port}_gp[0-9]*\) \$end$/\1/p" "$out/wire.vcd")
  [ -n "$select" ] || { echo "no chip select of port $port in the capture" >&2; exit 1; }
  for lang in zh en; do
    # Idle stretches compressed and the 1 ns samples taken ten at a time: the shortest half
    # clock, at 128 kbit/s, is still 390 samples.
    SIGROKDECODE_DIR="$decoders" timeout 300 "$sigrok" -I vcd:compress=20000:downsample=10 \
      -i "$out/wire.vcd" \
      -P "spi:clk=sck:mosi=mosi:miso=miso:cs=$select:cpol=$cpol:cpha=$cpha,vt441x" \
      -A "vt441x=command-$lang" | sed 's/^vt441x-[0-9]*: //' >"$out/decoded"
    expected=$out/words-cs$port.$lang
    if ! cmp -s "$out/decoded" "$expected"; then
      echo "port $port ($lang): the wire decodes otherwise than the program's words:" >&2
      diff "$expected" "$out/decoded" | head -20 >&2 || true
      status=1
    else
      echo "port $port ($lang): $(wc -l <"$expected") commands decoded alike from the wire"
    fi
  done
done
exit $status
