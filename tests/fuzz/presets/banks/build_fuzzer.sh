#!/bin/sh
# Builds the bank file reader's libFuzzer target with clang and runs it for a while on a copy of the corpus.
# Usage: tests/fuzz/presets/banks/build_fuzzer.sh [seconds]   (from the repository root)
set -e
seconds=${1:-60}
out=${OUT:-build/fuzz-banks}
mkdir -p "$out/corpus"
cp tests/fuzz/presets/banks/*.vortbank "$out/corpus/"
clang++ -std=c++17 -g -O1 -fsanitize=fuzzer,address,undefined -I. \
    tests/fuzz/presets/banks/BankFileFuzzer.cpp platform/StoragePaths.cpp \
    synth/presets/StoreFiles.cpp synth/presets/StoreJournal.cpp synth/presets/TextNumbers.cpp \
    synth/presets/vrtxBank.cpp \
    synth/presets/PresetNameRules.cpp synth/presets/vrtxBankFile.cpp synth/presets/vrtxCCPFileIO.cpp \
    synth/presets/vrtxCIOSFileIO.cpp \
    synth/presets/vrtxChunkIO.cpp synth/presets/vrtxFileSettings.cpp synth/presets/vrtxPreset.cpp \
    synth/presets/vrtxPresetParameter.cpp synth/presets/vrtxSubBank.cpp \
    -o "$out/bank_file_fuzzer"
"$out/bank_file_fuzzer" -max_total_time="$seconds" -max_len=8192 "$out/corpus" 2>"$out/fuzz.log" \
    || { tail -40 "$out/fuzz.log"; exit 1; }
tail -3 "$out/fuzz.log"
