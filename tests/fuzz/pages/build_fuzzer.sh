#!/bin/sh
# Builds the help pages' HTML reader's libFuzzer target with clang and runs it for a while on a copy of the
# corpus.
# Usage: tests/fuzz/pages/build_fuzzer.sh [seconds]   (from the repository root)
set -e
seconds=${1:-60}
out=${OUT:-build/fuzz-pages}
mkdir -p "$out/corpus"
cp tests/fuzz/pages/*.html "$out/corpus/"
juce=/usr/share/juce/modules
modules="juce_core juce_events juce_data_structures juce_graphics juce_gui_basics"
available=""
for module in $modules; do available="$available -DJUCE_MODULE_AVAILABLE_$module=1"; done
flags="-std=c++17 -g -O1 -fsanitize=fuzzer-no-link,address,undefined -I. -I$juce -I/usr/include/freetype2
    -DJUCE_GLOBAL_MODULE_SETTINGS_INCLUDED=1 -DJUCE_STANDALONE_APPLICATION=1 -DJUCE_USE_CURL=0
    -DJUCE_WEB_BROWSER=0 -DJUCE_DISPLAY_SPLASH_SCREEN=0 -DJUCE_REPORT_APP_USAGE=0
    -DJUCE_STRICT_REFCOUNTEDPOINTER=1 $available"
# The library once; its modules build side by side.
for module in $modules; do
    [ -f "$out/$module.o" ] || clang++ $flags -c "$juce/$module/$module.cpp" -o "$out/$module.o" &
done
wait
for module in $modules; do [ -f "$out/$module.o" ] || { echo "$module did not build"; exit 1; }; done
clang++ $flags -fsanitize=fuzzer -DIVS_SOURCE_TREE="\"$(pwd)\"" \
    tests/fuzz/HtmlPageFuzzer.cpp platform/ui/*.cpp platform/Clock.cpp \
    $(for module in $modules; do echo "$out/$module.o"; done) \
    -lfreetype -lpng -ljpeg -lz -lpthread -ldl -lrt \
    -o "$out/html_page_fuzzer"
"$out/html_page_fuzzer" -max_total_time="$seconds" -timeout=10 -artifact_prefix="$out/" -max_len=65536 \
    "$out/corpus" 2>"$out/fuzz.log" || { tail -40 "$out/fuzz.log"; exit 1; }
tail -3 "$out/fuzz.log"
