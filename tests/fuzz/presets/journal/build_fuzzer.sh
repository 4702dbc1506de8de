#!/bin/sh
# Builds the store journal's libFuzzer target with clang and runs it for a while on a copy of the corpus.
# Usage: tests/fuzz/presets/journal/build_fuzzer.sh [seconds]   (from the repository root)
set -e
seconds=${1:-60}
out=${OUT:-build/fuzz-journal}
mkdir -p "$out/corpus"
cp tests/fuzz/presets/journal/*.journal "$out/corpus/"
clang++ -std=c++17 -g -O1 -fsanitize=fuzzer,address,undefined -I. \
    tests/fuzz/presets/journal/JournalFuzzer.cpp platform/StoragePaths.cpp \
    synth/presets/StoreFiles.cpp synth/presets/StoreJournal.cpp synth/presets/TextNumbers.cpp \
    synth/presets/vrtxCCPFileIO.cpp \
    synth/presets/vrtxCIOSFileIO.cpp synth/presets/vrtxFileSettings.cpp \
    -o "$out/journal_fuzzer"
"$out/journal_fuzzer" -max_total_time="$seconds" -max_len=4096 "$out/corpus" 2>"$out/fuzz.log" \
    || { tail -40 "$out/fuzz.log"; exit 1; }
tail -3 "$out/fuzz.log"
