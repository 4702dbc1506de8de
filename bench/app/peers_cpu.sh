#!/usr/bin/env bash
# What notes cost in the instrument and in two other synthesizers measured the same way: each program a client
# of one JACK server on the dummy driver (44,100 Hz, 512 frames), set to the closest patch each has to the
# render tool's plain patch (a saw and a pulse, a 24 dB low-pass swept by its envelope, ADSR 5/400/0.6/300 ms,
# four voices, no effects), fed the same MIDI by a JACK client: nothing (idle), one 4-note chord held, and
# the same chord struck every 2 s and released at 1.5 s. The cost is the processor time of all of the
# program's threads (schedstat, nanoseconds) over the span, printed as ms per 60 s of audio, with the
# costliest thread (the JACK process thread, once notes play) beside it. Runs alternate programs; the median
# of the runs is printed with the machine's load. Printed, never checked. A program not installed is skipped.
# The other programs' settings live in a folder of the run: nothing of theirs is kept or changed.
# Usage: peers_cpu.sh IVORTHELVS [SECONDS] [RUNS]   (scripts/bench runs it as peers_cpu_bench)
set -euo pipefail
app=$1 seconds=${2:-30} runs=${3:-3}
here=$(cd "$(dirname "$0")" && pwd)
. "$here/dummy_jack.sh"
sender="$here/../../tests/tools/midi/send_notes.py"
python=python3
[ -x /usr/bin/python3 ] && python=/usr/bin/python3 # the system's, with its jack module
chord=(48 55 60 64)

for tool in Xvfb flock jackd jack_wait; do
    command -v "$tool" > /dev/null || { echo "$tool missing: run scripts/setup" >&2; exit 1; }
done
"$python" -c "import jack" 2> /dev/null || { echo "python3-jack-client missing: run scripts/setup" >&2; exit 1; }

# The instrument's start preset, rewritten in the run's own preset store: the plain patch in the stored
# parameters' terms (curves inverted by hand; packed values are a float's bytes spread by the file codec).
plain_parameters() {
    "$python" - "$1" << 'EOF'
import struct, sys
pairs = [(7, 91), (3, 87), (11, 55), (5, 185)]
def packed(value):
    word = struct.unpack("<I", struct.pack("<f", value))[0]
    return [str(m * ((word >> (8 * i)) & 0xFF) + a) for i, (m, a) in enumerate(pairs)]
plain = {
    "SYNTH_MODE": 0, "SAW_OSC1": 1, "SQUARE_OSC1": 0, "SYNCHRO_OSC1": 0,
    "SAW_OSC2": 0, "SQUARE_OSC2": 1, "TRIANGLE_OSC2": 0, "LOFREQ_OSC2": 0, "KEYB_OSC2": 1,
    "WIDTH_OSC2": 0.5, "MIXER_OSCA": 0.7, "MIXER_OSCB": 0.4, "MIXER_NOISE": 0,
    "NOISE_ON_FILTER_V5": 0, "NOISE_ON_FILTER_VS": 0, "FILTRE_VS_FILTRE_VOR5": 0,
    # attack 5 ms, decay 400 ms and release 300 ms (the stored curves' 4x slower decay and release)
    "ATTACK_ENV_FILTER": 0.24, "DECAY_ENV_FILTER": 0.6909, "SUSTAIN_ENV_FILTER": 0.6, "RELEASE_ENV_FILTER": 0.6466,
    "ATTACK_ENV_VCA": 0.24, "DECAY_ENV_VCA": 0.6909, "SUSTAIN_ENV_VCA": 0.6, "RELEASE_ENV_VCA": 0.6466,
    "ON_CHORUS": 0, "DRY_WET_CHORUS": 0, "ON_DELAY": 0, "DRY_WET_DELAY": 0, "OVERDRIVE_PRE": 0,
    "POLY_ENV_FILTER": 0, "POLY_OSC_B": 0, "POLY_FREQ_A": 0, "POLY_PW_A": 0, "POLY_FILTRE": 0,
    "WHEEL_FREQ_A": 0, "WHEEL_FREQ_B": 0, "WHEEL_PW_A": 0, "WHEEL_PW_B": 0, "WHEEL_FILTRE": 0,
    "MODULATION_WHEEL_CONTROL": 0, "MIXER_ENV_ON": 0, "PORTAMENTO_ON": 0, "LEGATO_ON": 0,
    "SELECT_A440": 0, "UNISSON": 0, "KEYBOARD_HOLD": 0, "RELEASE_ON": 1,
    "MODE_JEUX": 1, "NBR_VOICES": 3,  # round robin, four voices
}
plain.update({f"MATRIX_LINE_{line}": 0 for line in range(1, 12)})
packed_plain = {
    "COARSE_TUNE_OSC1": 0.5, "COARSE_TUNE_OSC2": 0.5, "FINE_TUNE_OSC2": 0.0,
    "CUTOFF_FILTER": 99.25 / 120, "CUTOFF_FINE_FILTER": 0.0,  # 2,529 Hz, the step nearest 2,500
    "RESONANCE_FILTER": 0.35, "AMOUNT_ENVELOPPE_FILTER": 0.2722,  # 1.5; 24 semitones
    "VOICE_DETUNE": 0.3,
}
lines = open(sys.argv[1]).read().splitlines()
out, seen = [], {}
for line in lines:
    name, _, value = line.partition(" ")
    if name in plain:
        value = str(plain[name])
    elif name in packed_plain:
        value = packed(packed_plain[name])[seen.get(name, 0)]
        seen[name] = seen.get(name, 0) + 1
    out.append(f"{name} {value}")
open(sys.argv[1], "w").write("\n".join(out) + "\n")
EOF
}

# The closest amsynth patch in its own bank format. Its times are not linear in the stored value: recorded,
# a release of 0.3 ends within 50 ms and 0.4932 after some 130 ms, as a cube law would (0.65: ~300 ms).
# osc_mix runs -1..1 from oscillator 1 to 2; its cutoff and envelope depth scales were not matched.
amsynth_bank() {
    cat << 'EOF'
amSynth
<preset> <name> plain
<parameter> amp_attack 0.16
<parameter> amp_decay 0.718
<parameter> amp_sustain 0.6
<parameter> amp_release 0.65
<parameter> filter_attack 0.16
<parameter> filter_decay 0.718
<parameter> filter_sustain 0.6
<parameter> filter_release 0.65
<parameter> osc1_waveform 2
<parameter> osc2_waveform 1
<parameter> osc1_pulsewidth 0
<parameter> osc2_pulsewidth 0
<parameter> osc_mix -0.27
<parameter> osc_mix_mode 0
<parameter> osc2_detune 0
<parameter> osc2_range 0
<parameter> osc2_pitch 0
<parameter> osc2_sync 0
<parameter> filter_type 0
<parameter> filter_slope 1
<parameter> filter_resonance 0.35
<parameter> filter_cutoff 0.5
<parameter> filter_env_amount 8
<parameter> freq_mod_amount 0
<parameter> filter_mod_amount -1
<parameter> amp_mod_amount -1
<parameter> reverb_wet 0
<parameter> distortion_crunch 0
<parameter> portamento_time 0
<parameter> keyboard_mode 0
<parameter> master_vol 0.67
EOF
}

inner() {
    set -euo pipefail
    work=$(mktemp -d)
    pid="" jack_pid=""
    trap '[ -n "$pid" ] && kill -9 "$pid" 2> /dev/null; [ -n "$jack_pid" ] && kill "$jack_pid" 2> /dev/null; wait 2> /dev/null; rm -rf "$work"' EXIT

    start_dummy_jack "ivs-peers-$$"

    midi_input='import jack, sys
ports = jack.Client("ivs-peers-probe", no_start_server=True).get_ports(sys.argv[1] + ":", is_midi=True, is_input=True)
print(ports[0].name if ports else "")'

    # "name nanoseconds" of each thread of PID on the processor so far (the main thread, which shares the
    # program's name with its JACK thread, is called "main").
    thread_times() {
        local task
        for task in /proc/"$1"/task/*; do
            [ "${task##*/}" = "$1" ] && echo -n "main " || echo -n "$(tr ' ' '_' < "$task/comm" 2> /dev/null) "
            cut -d' ' -f1 "$task/schedstat" 2> /dev/null || echo
        done | awk 'NF == 2'
    }

    # start PROGRAM HOME: starts it with its settings in HOME; sets pid and port (its MIDI input).
    start() {
        local home=$2 client
        mkdir -p "$home"/{config,data,cache,documents,.local/share,run} && chmod 700 "$home/run"
        case $1 in
            ours) client=iVorthelVS
                XDG_CONFIG_HOME="$home/config" XDG_DATA_HOME="$home/data" XDG_CACHE_HOME="$home/cache" \
                    XDG_DOCUMENTS_DIR="$home/documents" "$app" > "$home/log" 2>&1 9>&- & ;;
            amsynth) client=ivs-peer-amsynth
                HOME=$home amsynth -x -a jack -m jack -n "$client" --jack_autoconnect=false -p 4 \
                    -b "$work/plain.amSynth.bank" -P 0 > "$home/log" 2>&1 9>&- & ;;
            synthv1) client=ivs-peer-synthv1
                HOME=$home XDG_CONFIG_HOME="$home/config" XDG_RUNTIME_DIR="$home/run" QT_QPA_PLATFORM=offscreen \
                    synthv1_jack -g -n "$client" > "$home/log" 2>&1 9>&- & ;;
        esac
        pid=$!
        port=""
        for _ in $(seq 1 100); do
            port=$("$python" -c "$midi_input" "$client" 2> /dev/null 9>&- || true)
            [ -n "$port" ] && break
            kill -0 "$pid" 2> /dev/null || break
            sleep 0.3
        done
        [ -n "$port" ] || { ended "$1" && echo "$1: no MIDI input on the server after 30 s"; stop; return 1; }
        sleep 5 # the start preset, the first paints
        # synthv1 faults here in its JACK process thread (jack_ringbuffer_peek) right after it fails to open
        # the ALSA sequencer: machines without /dev/snd/seq cannot run it.
        ended "$1" || return 1
    }
    # ended PROGRAM: says so when it ended (with its exit status and last words); false then.
    ended() {
        kill -0 "$pid" 2> /dev/null && return 0
        wait "$pid" 2> /dev/null && status=0 || status=$?
        echo "$1: ended (exit status $status$([ "$status" -gt 128 ] && echo ", signal $((status - 128))")): $(grep -v '^$' "$work/$1/log" | tail -2 | tr '\n' ' ')"
        pid=""
        return 1
    }
    stop() {
        kill "$pid" 2> /dev/null || true
        wait "$pid" 2> /dev/null || true
        pid=""
    }

    # measure PROGRAM STATE: plays STATE's notes into the program and appends "PROGRAM STATE ns top_thread top_ns".
    measure() {
        local plan=() at start
        case $2 in
            held) for note in "${chord[@]}"; do plan+=("0:1:$note:110:$((seconds + 1))"); done ;;
            pattern) for ((at = 0; at < seconds; at += 2)); do
                    for note in "${chord[@]}"; do plan+=("$at:1:$note:110:1.5"); done
                done ;;
        esac
        start=$(date +%s.%N | awk '{ printf "%.3f", $1 + 1.5 }')
        sender_pid=""
        if [ ${#plan[@]} -gt 0 ]; then
            "$python" "$sender" "$port" "$start" "${plan[@]}" > "$work/sender.log" 2>&1 9>&- &
            sender_pid=$!
        fi
        sleep "$(awk -v s="$start" -v n="$(date +%s.%N)" 'BEGIN { printf "%.3f", s - n }')"
        thread_times "$pid" > "$work/before"
        sleep "$seconds"
        thread_times "$pid" > "$work/after"
        ended "$1" || return 1
        [ -z "$sender_pid" ] || wait "$sender_pid" || { echo "$1: the notes could not be sent" >&2; cat "$work/sender.log" >&2; }
        sleep 2  # the releases ring out
        awk -v p="$1" -v st="$2" -v run="$run" 'NR == FNR { before[$1] += $2; next } { after[$1] += $2 }
            END { for (n in after) { d = after[n] - before[n]; total += d; if (d > top) { top = d; name = n } }
                  print p, st, total, name, top, run }' "$work/before" "$work/after" >> "$work/figures"
        # PEERS_CPU_THREADS=1: every thread's share as it is measured (on the error output).
        [ -z "${PEERS_CPU_THREADS:-}" ] || awk -v p="$1" -v st="$2" -v s="$seconds" 'NR == FNR { before[$1] += $2; next }
            { after[$1] += $2 } END { line = p " " st ":"; for (n in after) if (after[n] - before[n] > 1e6 * s)
                line = line sprintf(" %s %.0f", n, (after[n] - before[n]) / 1e6 * 60 / s); print line }' \
            "$work/before" "$work/after" >&2
    }

    amsynth_bank > "$work/plain.amSynth.bank"
    programs=()
    declare -A failed=()
    for program in ours amsynth synthv1; do
        case $program in
            amsynth) command -v amsynth > /dev/null || { echo "amsynth: not installed, skipped"; continue; } ;;
            synthv1) command -v synthv1_jack > /dev/null || { echo "synthv1: not installed, skipped"; continue; } ;;
        esac
        programs+=("$program")
    done

    # The instrument's settings: a first start (a picture of its window) fills the run's preset store, then the
    # start preset becomes the plain patch.
    mkdir -p "$work/ours"/{config,data,cache,documents}
    XDG_CONFIG_HOME="$work/ours/config" XDG_DATA_HOME="$work/ours/data" XDG_CACHE_HOME="$work/ours/cache" \
        XDG_DOCUMENTS_DIR="$work/ours/documents" "$app" --screenshot "$work/first.png" > "$work/ours/log" 2>&1 9>&- ||
        { echo "ours: cannot start" >&2; cat "$work/ours/log" >&2; exit 1; }
    preset=$(find "$work/ours/cache" -path "*/P2/B0/I65/Parametres") # the first start's preset
    [ -n "$preset" ] || { echo "ours: the start preset's stored parameters were not found" >&2; exit 1; }
    plain_parameters "$preset"

    echo "load before: $(uptime | sed 's/.*load average: //')"
    : > "$work/figures"
    for run in $(seq 1 "$runs"); do
        for program in "${programs[@]}"; do
            [ -z "${failed[$program]:-}" ] || continue
            start "$program" "$work/$program" || { failed[$program]=1; continue; }
            for state in idle held pattern; do measure "$program" "$state" || { failed[$program]=1; break; }; done
            [ -z "$pid" ] || stop
        done
    done
    echo "load after: $(uptime | sed 's/.*load average: //')"
    for program in "${!failed[@]}"; do sed -i "/^$program /d" "$work/figures"; done

    # Medians per program and state, in ms of processor time per 60 s of audio, and of what the notes add to
    # the idle cost of the same start; factors are the other program's cost over ours (above 1: ours is cheaper).
    awk -v s="$seconds" -v runs="$runs" '
        { ms = $3 / 1e6 * 60 / s; key = $1 " " $2; v[key] = v[key] " " ms; t[key] = t[key] " " $5 / 1e6 * 60 / s
          thread[key] = $4; seen[$1] = 1; cost[$1, $2, $6] = ms }
        function median(list,   a, k, i, j, x) {
            k = split(list, a, " ")
            for (i = 2; i <= k; ++i) for (j = i; j > 1 && a[j - 1] + 0 > a[j] + 0; --j) { x = a[j]; a[j] = a[j - 1]; a[j - 1] = x }
            return k % 2 ? a[(k + 1) / 2] : (a[k / 2] + a[k / 2 + 1]) / 2 }
        END {
            printf "ms of processor per 60 s of audio (median of %d runs of %d s; costliest thread in brackets)\n", runs, s
            printf "%-9s %-24s %-24s %-24s %s\n", "", "idle", "held chord", "pattern", "notes alone: held, pattern"
            split("ours amsynth synthv1", order, " ")
            for (i = 1; i <= 3; ++i) {
                p = order[i]; if (!(p in seen)) continue
                line = sprintf("%-9s", p)
                for (j = 1; j <= 3; ++j) {
                    st = j == 1 ? "idle" : j == 2 ? "held" : "pattern"; key = p " " st
                    m[p, st] = median(v[key])
                    line = line sprintf(" %6.0f (%5.0f %-9.9s)", m[p, st], median(t[key]), thread[key])
                }
                held = pattern = ""
                for (r = 1; r <= runs; ++r) if ((p, "pattern", r) in cost) {
                    held = held " " cost[p, "held", r] - cost[p, "idle", r]
                    pattern = pattern " " cost[p, "pattern", r] - cost[p, "idle", r] }
                m[p, "held notes"] = median(held); m[p, "pattern notes"] = median(pattern)
                print line sprintf(" %6.0f %6.0f", m[p, "held notes"], m[p, "pattern notes"])
            }
            for (i = 2; i <= 3; ++i) {
                p = order[i]; if (!(p in seen) || !("ours" in seen)) continue
                printf "%s over ours: held %.2fx, pattern %.2fx; notes alone: held %.2fx, pattern %.2fx\n", p,
                    m[p, "held"] / m["ours", "held"], m[p, "pattern"] / m["ours", "pattern"],
                    m[p, "held notes"] / m["ours", "held notes"], m[p, "pattern notes"] / m["ours", "pattern notes"]
            }
        }' "$work/figures"
}

# The part inside the virtual display runs as this script again.
if [ "${4:-}" = "--inside" ]; then
    inner
else
    "$(dirname "$0")/../../tests/tools/window/on_virtual_display.sh" "$0" "$app" "$seconds" "$runs" --inside
fi
