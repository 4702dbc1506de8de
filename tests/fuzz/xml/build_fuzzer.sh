#!/bin/sh
# Builds the XML readers' libFuzzer target with clang and runs it for a while on a copy of the corpus.
# Usage: tests/fuzz/xml/build_fuzzer.sh [seconds]   (from the repository root)
set -e
seconds=${1:-60}
out=${OUT:-build/fuzz-xml}
mkdir -p "$out/corpus"
cp tests/fuzz/xml/*.xml tests/fuzz/xml/*.plist "$out/corpus/"
juce=/usr/share/juce/modules
flags="-std=c++17 -g -O1 -fsanitize=fuzzer-no-link,address,undefined -I. -I$juce
    -DJUCE_GLOBAL_MODULE_SETTINGS_INCLUDED=1 -DJUCE_STANDALONE_APPLICATION=1 -DJUCE_USE_CURL=0
    -DJUCE_DISPLAY_SPLASH_SCREEN=0 -DJUCE_REPORT_APP_USAGE=0 -DJUCE_STRICT_REFCOUNTEDPOINTER=1"
# The library once, without the fuzzer's instrumentation of its own code paths being needed.
[ -f "$out/juce_core.o" ] || clang++ $flags -c "$juce/juce_core/juce_core.cpp" -o "$out/juce_core.o"
clang++ $flags -fsanitize=fuzzer \
    tests/fuzz/XmlReadersFuzzer.cpp platform/SafeXml.cpp platform/PropertyList.cpp \
    synth/presets/vrtxControlMap.cpp synth/presets/vrtxControlLocks.cpp synth/presets/PendingControlValues.cpp \
    host/OVDeviceData.cpp host/OVDeviceManager.cpp platform/StoragePaths.cpp \
    "$out/juce_core.o" -lz -lpthread -ldl \
    -o "$out/xml_readers_fuzzer"
"$out/xml_readers_fuzzer" -max_total_time="$seconds" -timeout=10 -artifact_prefix="$out/" -max_len=65536 "$out/corpus" 2>"$out/fuzz.log" \
    || { tail -40 "$out/fuzz.log"; exit 1; }
tail -3 "$out/fuzz.log"
