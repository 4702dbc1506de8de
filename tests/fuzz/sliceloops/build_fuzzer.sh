#!/bin/sh
# Builds the sliced loop pattern reader's libFuzzer target with clang and runs it for a while on a copy of the
# MIDI file corpus. Usage: tests/fuzz/sliceloops/build_fuzzer.sh [seconds]   (from the repository root)
set -e
seconds=${1:-60}
out=${OUT:-build/fuzz-sliceloops}
mkdir -p "$out/corpus"
cp tests/fuzz/midifiles/*.mid tests/fuzz/sliceloops/*.mid "$out/corpus/"
juce=/usr/share/juce/modules
flags="-std=c++17 -g -O1 -fsanitize=fuzzer-no-link,address,undefined -I. -I$juce
    -DJUCE_GLOBAL_MODULE_SETTINGS_INCLUDED=1 -DJUCE_STANDALONE_APPLICATION=1 -DJUCE_USE_CURL=0
    -DJUCE_DISPLAY_SPLASH_SCREEN=0 -DJUCE_REPORT_APP_USAGE=0 -DJUCE_STRICT_REFCOUNTEDPOINTER=1"
for module in juce_core juce_audio_basics; do
    [ -f "$out/$module.o" ] || clang++ $flags -c "$juce/$module/$module.cpp" -o "$out/$module.o"
done
clang++ $flags -fsanitize=fuzzer tests/fuzz/SliceLoopFileFuzzer.cpp host/SliceLoopFile.cpp \
    "$out/juce_core.o" "$out/juce_audio_basics.o" -lz -lpthread -ldl \
    -o "$out/slice_loop_file_fuzzer"
"$out/slice_loop_file_fuzzer" -max_total_time="$seconds" -timeout=10 -artifact_prefix="$out/" -max_len=65536 "$out/corpus" 2>"$out/fuzz.log" \
    || { tail -40 "$out/fuzz.log"; exit 1; }
tail -3 "$out/fuzz.log"
