#!/usr/bin/env bash
# Regenerates the seed corpus in fuzz/corpus/ with a built zirp:
#   fuzz/make-corpus.sh [path/to/zirp]      (default: linux/zirp)
# fuzz_depack gets valid streams of each format and variant, each behind the
# selector byte of its option set, and truncated and bit-flipped copies;
# fuzz_roundtrip and fuzz_z80 get data of several kinds behind a selector;
# fuzz_parseargs gets argument vectors, NUL-separated.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
zirp="$(realpath "${1:-$here/../linux/zirp}")"
[ -x "$zirp" ] || { echo "no zirp at $zirp" >&2; exit 1; }

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
c++ -std=c++20 -I"$here" "$here/option-sets.cpp" -o "$work/option-sets"
"$work/option-sets" > "$work/sets"

# The selector byte of an option set, written as it is listed ("" for none).
selector() {
    local n
    n="$(awk -v want="$1" '{ i = $1; $1 = ""; sub(/^ /, ""); if ($0 == want) { print i; exit } }' "$work/sets")"
    [ -n "$n" ] || { echo "unknown option set: $1" >&2; exit 1; }
    printf "\\$(printf '%03o' "$n")"
}

# Deterministic sample data: kind size.
sample() {
    case "$1" in
    text) awk -v n="$2" 'BEGIN { srand(7); split("the packer stream of bits and bytes window Spectrum depacker a is match literal in to code length", w, " ");
            s = ""; while (length(s) < n) { s = s w[int(rand() * 20) + 1] (rand() < 0.1 ? ".\n" : " ") } printf "%s", substr(s, 1, n) }' ;;
    random) printf '%b' "$(awk -v n="$2" 'BEGIN { srand(11); for (i = 0; i < n; i++) printf "\\0%03o", int(rand() * 256) }')" ;;
    twosym) printf '%b' "$(awk -v n="$2" 'BEGIN { srand(13); for (i = 0; i < n; i++) printf (rand() < 0.5 ? "\\0000" : "\\0377") }')" ;;
    runs) printf '%b' "$(awk -v n="$2" 'BEGIN { srand(17); while (i < n) { b = int(rand() * 4) * 85; r = int(rand() * 40) + 1; for (j = 0; j < r && i < n; j++) { printf "\\0%03o", b; i++ } } }')" ;;
    zeros) head -c "$2" /dev/zero ;;
    esac
}

flip_bit() {  # file byte-offset bit
    local byte
    byte=$(od -An -tu1 -j "$2" -N 1 "$1" | tr -d ' ')
    { head -c "$2" "$1"; printf "\\$(printf '%03o' $((byte ^ (1 << $3))))"; tail -c +$(($2 + 2)) "$1"; } > "$1.flip"
    mv "$1.flip" "$1"
}

out="$here/corpus"
rm -rf "$out/fuzz_depack" "$out/fuzz_roundtrip" "$out/fuzz_parseargs" "$out/fuzz_z80"
mkdir -p "$out/fuzz_depack" "$out/fuzz_roundtrip" "$out/fuzz_parseargs" "$out/fuzz_z80"

# fuzz_depack: name | options | data kind | size
while IFS='|' read -r name options kind size; do
    sample "$kind" "$size" > "$work/in"
    # shellcheck disable=SC2086
    "$zirp" $options "$work/in" "$work/packed" > /dev/null
    { selector "$options"; cat "$work/packed"; } > "$out/fuzz_depack/$name"
    len=$(stat -c %s "$work/packed")
    { selector "$options"; head -c $((len / 2)) "$work/packed"; } > "$out/fuzz_depack/$name-half"
    cp "$out/fuzz_depack/$name" "$out/fuzz_depack/$name-flip"
    flip_bit "$out/fuzz_depack/$name-flip" $((1 + len / 3)) 5
done <<'LIST'
mlz-text||text|1500
mlz-16-bend-runs|-mlz -16 -bend|runs|1200
mlz-w256-random|-mlz -maxwin256|random|300
hrm-text|-hrm|text|1500
hrm-8-twosym|-hrm -8|twosym|800
hrm-bend-runs|-hrm -bend -maxwin1024|runs|1500
hrm-zxh-text|-hrm -zxh|text|1200
hst-text|-hst|text|2000
hst-8-runs|-hst -8|runs|1500
hst-16-bend-twosym|-hst -16 -bend|twosym|1000
hst-zxh-random|-hst -zxh|random|400
hst-w1024-zeros|-hst -maxwin1024|zeros|3000
LIST
# A stream read with the options of another format.
{ selector "-hrm"; tail -c +2 "$out/fuzz_depack/hst-text"; } > "$out/fuzz_depack/hst-text-as-hrm"
{ selector ""; tail -c +2 "$out/fuzz_depack/hrm-zxh-text"; } > "$out/fuzz_depack/hrm-zxh-text-as-mlz"

# fuzz_roundtrip: name | options | data kind | size
while IFS='|' read -r name options kind size; do
    { selector "$options"; sample "$kind" "$size"; } > "$out/fuzz_roundtrip/$name"
done <<'LIST'
mlz-16-bytes||random|16
mlz-text|-mlz -maxwin4352|text|1000
mlz-16-zeros|-mlz -16|zeros|600
hrm-zxh-random|-hrm -zxh|random|300
hrm-8-bend-text|-hrm -8 -bend|text|1500
hrm-w256-runs|-hrm -maxwin256|runs|2000
hst-17-bytes|-hst -zxh|random|17
hst-text|-hst|text|2500
hst-zxh-twosym|-hst -zxh -16|twosym|1200
hst-8-runs|-hst -8 -maxwin2048|runs|2500
LIST

# fuzz_z80: the selector's upper seven bits pick a depacker (build and
# layout, in the order the target finds them), its lowest bit interrupts.
kinds=(text runs random twosym zeros)
for selector in $(seq 0 5 125); do
    kind=${kinds[$((selector / 5 % 5))]}
    { printf "\\$(printf '%03o' "$selector")"; sample "$kind" $((100 + 3 * selector)); } > "$out/fuzz_z80/z80-$selector-$kind"
done

# fuzz_parseargs: one argument vector per line, words split at spaces.
i=0
while read -r line; do
    i=$((i + 1))
    printf '%s' "$line" | tr ' ' '\000' > "$out/fuzz_parseargs/args-$i"
done <<'LIST'
-hrm -zxh game.bin
-d -hst -maxwin65536 in.hst out.bin
-h
--help
/h in.bin
-g -d in.bin
-16 -8 -zxh -hrm in.bin
-8 -16 -zxh -hrm in.bin
-bend -zxh -hst in.bin
-MLZ -Bend -MaxWin4096 in.bin
-maxwin8192 in.bin
-hrm -maxwin4352 in.bin
-mlz -hst in.bin
in.bin -d
a b c
-d -8 -bend -maxwin256 -mlz x
-d -d -d -d -d -d -d -d -d -d -d -d -d -d -d -d in.bin
-d -d -d -d -d -d -d -d -d -d -d -d -d -d -d -d -d in.bin
LIST
printf '' > "$out/fuzz_parseargs/args-empty"
printf '\000in.bin' > "$out/fuzz_parseargs/args-empty-first"

echo "corpus: $(find "$out" -type f | wc -l) files, $(du -sk "$out" | cut -f1) KiB"
