#!/bin/sh
# Builds the WavPack reader's libFuzzer target with clang and runs it for a while on a copy of the corpus.
# Usage: tests/fuzz/wavpack/build_fuzzer.sh [seconds]   (from the repository root)
set -e
seconds=${1:-60}
out=${OUT:-build/fuzz-wavpack}
mkdir -p "$out/corpus"
cp tests/fuzz/wavpack/*.wv "$out/corpus/"
juce=/usr/share/juce/modules
flags="-std=c++17 -g -O1 -fsanitize=fuzzer-no-link,address,undefined -I. -I$juce
    -DJUCE_GLOBAL_MODULE_SETTINGS_INCLUDED=1 -DJUCE_STANDALONE_APPLICATION=1 -DJUCE_USE_CURL=0
    -DJUCE_USE_FLAC=0 -DJUCE_USE_OGGVORBIS=0 -DJUCE_USE_MP3AUDIOFORMAT=0
    -DJUCE_DISPLAY_SPLASH_SCREEN=0 -DJUCE_REPORT_APP_USAGE=0 -DJUCE_STRICT_REFCOUNTEDPOINTER=1"
# The library once, without the fuzzer's instrumentation of its own code paths being needed.
for m in juce_core juce_audio_basics juce_audio_formats; do
    [ -f "$out/$m.o" ] || clang++ $flags -c "$juce/$m/$m.cpp" -o "$out/$m.o"
done
clang++ $flags -fsanitize=fuzzer \
    tests/fuzz/WavPackReaderFuzzer.cpp engine/WavPackFormat.cpp engine/WavPackFileReader.cpp \
    engine/WaveWrapperMetadata.cpp engine/WavAudioFormat.cpp engine/WavMetadataChunks.cpp platform/SafeXml.cpp \
    "$out/juce_core.o" "$out/juce_audio_basics.o" "$out/juce_audio_formats.o" -lwavpack -lz -lpthread -ldl \
    -o "$out/wavpack_reader_fuzzer"
"$out/wavpack_reader_fuzzer" -max_total_time="$seconds" -timeout=10 -artifact_prefix="$out/" -max_len=65536 "$out/corpus" 2>"$out/fuzz.log" \
    || { tail -40 "$out/fuzz.log"; exit 1; }
tail -3 "$out/fuzz.log"
