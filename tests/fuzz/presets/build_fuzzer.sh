#!/bin/sh
# Builds the preset store's libFuzzer target with clang and runs it for a while on a copy of the corpus.
# Usage: tests/fuzz/presets/build_fuzzer.sh [seconds]   (from the repository root)
set -e
seconds=${1:-60}
out=${OUT:-build/fuzz}
mkdir -p "$out/corpus"
cp tests/fuzz/presets/index/* tests/fuzz/presets/chunk/* "$out/corpus/"
clang++ -std=c++17 -g -O1 -fsanitize=fuzzer,address,undefined -I. \
    tests/fuzz/PresetStoreFuzzer.cpp platform/StoragePaths.cpp \
    synth/presets/StoreFiles.cpp synth/presets/StoreJournal.cpp synth/presets/TextNumbers.cpp \
    synth/presets/vrtxBank.cpp \
    synth/presets/vrtxCCPFileIO.cpp synth/presets/vrtxCIOSFileIO.cpp synth/presets/vrtxChunkIO.cpp \
    synth/presets/vrtxFileSettings.cpp synth/presets/vrtxPreset.cpp synth/presets/vrtxPresetParameter.cpp \
    synth/presets/vrtxPresetTree.cpp synth/presets/vrtxSubBank.cpp \
    -o "$out/preset_store_fuzzer"
"$out/preset_store_fuzzer" -max_total_time="$seconds" -max_len=4096 "$out/corpus" 2>"$out/fuzz.log" \
    || { tail -40 "$out/fuzz.log"; exit 1; }
tail -3 "$out/fuzz.log"
