#!/usr/bin/env bash
# The main job: installs the dependencies, builds both adapters, the products' stand-in
# VST 2 plug-ins and vst3-host in build/demo, then drives each adapter in the host the
# way a user's VST3 host would: what it shows, how it sounds, and that a saved state
# comes back. Everything it writes lands in build/demo/output/.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh

jobs="${JOBS:-$(nproc)}"

cmake --preset demo
cmake --build --preset demo -j "$jobs" --target \
    Ambrel_VST3 Corvisk_VST3 AmbrelStandIn_VST CorviskStandIn_VST install_standins vst3-host

started="$(date +%s.%N)"
build=build/demo
out="$build/output"
host="$build/host/vst3-host"
ambrel="$build/Ambrel_artefacts/Release/VST3/Ambrel.vst3"
corvisk="$build/Corvisk_artefacts/Release/VST3/Corvisk.vst3"

for bundle in "$ambrel" "$corvisk"; do
    [ -d "$bundle" ] || { echo "demo.sh: the build made no $bundle" >&2; exit 1; }
done

rm -rf "$out"
mkdir -p "$out"

step() {
    printf '\n=== %s\n' "$*"
}

# Renders, prints the host's report and keeps the seconds of tail it rendered.
render() {
    local report
    report="$("$host" render "$@" --no-progress)"
    echo "$report"
    tail_seconds="$(sed -n 's/.* \([0-9]*\) of tail) at \([0-9.]*\) Hz.*/\1 \2/p' <<< "$report" | awk '{ printf "%.1f", $1 / $2 }')"
}

# The adapters name every program after the current one: a run of the same name is
# shown once, with the count of the rest.
collapse_programs() {
    awk '
        function flush() { if (same > 0) printf "      ... and %d more named %s\n", same, last; same = 0 }
        /^ +[0-9]+  "/ {
            name = $0; sub (/^ +[0-9]+  /, "", name); sub (/  \(current\)$/, "", name)
            if (name == last) { ++same; next }
            flush(); last = name; print; next
        }
        { flush(); last = ""; print }
        END { flush() }'
}

step "What a VST3 host sees of Ambrel (the delay) and Corvisk (the reverb)"
for bundle in "$ambrel" "$corvisk"; do
    name="$(basename "$bundle" .vst3)"
    "$host" info "$bundle" > "$out/$name-info.txt"
    echo "--- $name"
    collapse_programs < "$out/$name-info.txt"
done

step "A dry test signal: clicks, then a short melody"
"$host" generate "$out/dry.wav" --seconds 4

# JUCE's VST3 hosting hands a program change and parameter values set together to the
# plug-in in one block, where the program would reset them; so the value is set on a
# state that already holds the program.
step "Ambrel: program 4 (\"Ping-Pong Wide\") with its feedback raised to 70 %, saved as a state"
"$host" state save "$ambrel" "$out/Ambrel-program4.vstpreset" --program 4 > /dev/null
"$host" state save "$ambrel" "$out/Ambrel.vstpreset" --state "$out/Ambrel-program4.vstpreset" \
    --set "Feedback=0.737"

step "Ambrel: the state loaded back, and as a host's info shows it"
"$host" state load "$ambrel" "$out/Ambrel.vstpreset"
"$host" info "$ambrel" --state "$out/Ambrel.vstpreset" | grep -E '^State|"Feedback"|"Program"|\(current\)'

step "Ambrel: the dry signal rendered with that state, at 100 bpm (tempo-synced eighths, 0.3 s)"
render "$ambrel" "$out/dry.wav" "$out/Ambrel-wet.wav" --state "$out/Ambrel.vstpreset" --tempo 100
ambrel_tail="$tail_seconds"
"$host" plot "$out/dry.wav" "$out/Ambrel-wet.wav" "$out/Ambrel.png"

step "Corvisk: a larger room (size 75 %) and more reverb (mix 40 %), rendered with its tail"
"$host" state save "$corvisk" "$out/Corvisk.vstpreset" --set "Size=0.75" --set "Mix=0.4" > /dev/null
"$host" state load "$corvisk" "$out/Corvisk.vstpreset" | grep -E '"Size"|"Mix"'
render "$corvisk" "$out/dry.wav" "$out/Corvisk-wet.wav" --state "$out/Corvisk.vstpreset"
corvisk_tail="$tail_seconds"
"$host" plot "$out/dry.wav" "$out/Corvisk-wet.wav" "$out/Corvisk.png"

elapsed="$(awk -v from="$started" -v to="$(date +%s.%N)" 'BEGIN { printf "%.1f", to - from }')"

step "Done in ${elapsed} s after the build. Files in $out:"
for file in "$out"/*; do
    printf '  %-28s %9d bytes\n' "$(basename "$file")" "$(stat -c %s "$file")"
done

cat <<EOF

What to look at:
  Ambrel.png    the dry signal (blue) above the delay's output (orange), left and right:
                each click is followed by echoes 0.3 s apart that step down evenly and
                alternate left, right, left (ping-pong); the notes ring on after the melody,
                for the ${ambrel_tail} s of tail the plug-in asked for.
  Corvisk.png   the same signal through the reverb: after the pre-delay each click turns
                into a tail that falls along a straight line, and the render runs on for
                the tail the plug-in reports (${corvisk_tail} s) after the input ends.
  *-wet.wav     the rendered audio, to listen to; dry.wav is what went in.
  *-info.txt    everything a VST3 host sees of each adapter, with its wrapped plug-in.
  Ambrel.vstpreset
                the saved state above (program 4, feedback 70 %); a host takes it back
                with: $host info $ambrel --state $out/Ambrel.vstpreset
EOF
