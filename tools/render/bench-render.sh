#!/usr/bin/env bash
# Times korvel-render on five minutes of stereo 48 kHz audio with the full chain, against the time
# the processor itself spends on the same audio (the tool's --timing figure), and the speed-up of
# --jobs 2 over --jobs 1 on four such files. Wall-clock figures: run it on a quiet machine.
#
#   tools/render/bench-render.sh [KORVEL_RENDER] [RUNS]
#
# With hyperfine on PATH, the whole-tool runs go through it as well.
set -euo pipefail
cd "$(dirname "$0")/../.."

render=$(realpath "${1:-build/tools/korvel-render}")
runs=${2:-3}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

shaped=(--set l_low_cut="80 Hz" --set l_lf_freq="60 Hz" --set l_lf_boost=4 --set l_hf_boost=3
        --set l_in_fet=On --set l_fet_input=-30 --set out_db=-1)

# Five minutes of the demo clip, played over and over.
python3 - "$work/take.wav" <<'EOF'
import sys, wave
with wave.open("tools/demo/demo-clip.wav") as clip:
    params, frames = clip.getparams(), clip.readframes(clip.getnframes())
repeats = -(-300 * params.framerate // params.nframes)
with wave.open(sys.argv[1], "wb") as out:
    out.setparams(params)
    out.writeframes(frames * repeats)
EOF
for i in 1 2 3 4; do cp "$work/take.wav" "$work/take$i.wav"; done

now() { date +%s.%N; }

echo "one file, full chain, $runs runs (seconds):"
best_ratio=""
for ((r = 1; r <= runs; r++)); do
    start=$(now)
    line=$("$render" "$work/take.wav" "$work/out.wav" "${shaped[@]}" --timing)
    end=$(now)
    process=$(sed -E 's/.*processing ([0-9.]+) s of.*/\1/' <<<"$line")
    ratio=$(python3 -c "print('%.1f' % (100 * ($end - $start) / $process - 100))")
    printf '  processor %6.2f  whole tool %6.2f  (+%s %%)\n' "$process" "$(python3 -c "print($end - $start)")" "$ratio"
    if [ -z "$best_ratio" ] || python3 -c "import sys; sys.exit(not ($ratio < $best_ratio))"; then
        best_ratio=$ratio
    fi
done
echo "  lowest cost over the processor: +$best_ratio %"

if command -v hyperfine >/dev/null; then
    hyperfine --runs "$runs" --export-markdown /dev/null \
        "'$render' '$work/take.wav' '$work/out.wav' ${shaped[*]@Q} --quiet"
fi

echo "four files, full chain:"
declare -A wall
for jobs in 1 2; do
    rm -rf "$work/out$jobs"
    start=$(now)
    "$render" "$work"/take[1-4].wav -o "$work/out$jobs" --jobs "$jobs" --quiet "${shaped[@]}"
    end=$(now)
    wall[$jobs]=$(python3 -c "print('%.2f' % ($end - $start))")
    echo "  --jobs $jobs: ${wall[$jobs]} s"
done
python3 -c "print('  speed-up of --jobs 2: %.2fx' % (${wall[1]} / ${wall[2]}))"
cmp -s "$work/out1/take1.wav" "$work/out2/take1.wav" || { echo "outputs of --jobs 1 and 2 differ" >&2; exit 1; }
