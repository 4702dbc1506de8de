#!/bin/sh
# Builds the WAV reader's libFuzzer target with clang and runs it for a while on a copy of the corpus.
# Usage: tests/fuzz/wav/build_fuzzer.sh [seconds]   (from the repository root)
set -e
seconds=${1:-60}
out=${OUT:-build/fuzz-wav}
mkdir -p "$out/corpus"
cp tests/fuzz/wav/*.wav "$out/corpus/"
juce=/usr/share/juce/modules
flags="-std=c++17 -g -O1 -fsanitize=fuzzer-no-link,address,undefined -I. -I$juce
    -DJUCE_GLOBAL_MODULE_SETTINGS_INCLUDED=1 -DJUCE_STANDALONE_APPLICATION=1 -DJUCE_USE_CURL=0
    -DJUCE_DISPLAY_SPLASH_SCREEN=0 -DJUCE_REPORT_APP_USAGE=0 -DJUCE_STRICT_REFCOUNTEDPOINTER=1
    -DJUCE_USE_FLAC=0 -DJUCE_USE_OGGVORBIS=0 -DJUCE_USE_MP3AUDIOFORMAT=0 -DJUCE_USE_LAME_AUDIO_FORMAT=0
    -DJUCE_USE_WINDOWS_MEDIA_FORMAT=0 -DJUCE_MODULE_AVAILABLE_juce_core=1 -DJUCE_MODULE_AVAILABLE_juce_audio_basics=1
    -DJUCE_MODULE_AVAILABLE_juce_audio_formats=1"
# The library once, without the fuzzer's instrumentation of its own code paths being needed.
for module in juce_core juce_audio_basics juce_audio_formats; do
    [ -f "$out/$module.o" ] || clang++ $flags -c "$juce/$module/$module.cpp" -o "$out/$module.o"
done
clang++ $flags -fsanitize=fuzzer \
    tests/fuzz/WavReaderFuzzer.cpp engine/WavAudioFormat.cpp engine/WavMetadataChunks.cpp platform/SafeXml.cpp \
    "$out/juce_core.o" "$out/juce_audio_basics.o" "$out/juce_audio_formats.o" -lz -lpthread -ldl \
    -o "$out/wav_reader_fuzzer"
"$out/wav_reader_fuzzer" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -artifact_prefix="$out/" \
    -max_len=65536 "$out/corpus" 2>"$out/fuzz.log" \
    || { tail -40 "$out/fuzz.log"; exit 1; }
tail -3 "$out/fuzz.log"
