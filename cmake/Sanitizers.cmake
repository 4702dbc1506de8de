# The test build runs under ASan and UBSan: this system reads outside files and MIDI, and its faults are
# memory faults. Applied to every target, JUCE included, so the whole program is instrumented.
if(IVS_SANITIZE AND IVS_TSAN)
    message(FATAL_ERROR "IVS_SANITIZE and IVS_TSAN exclude each other: configure two build folders")
endif()

# The fuzz build: every library instrumented for the fuzzer's coverage and under ASan and UBSan; each target
# links libFuzzer itself (tests/fuzz/CMakeLists.txt).
if(IVS_FUZZ)
    if(NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
        message(FATAL_ERROR "IVS_FUZZ needs clang (libFuzzer): configure with -DCMAKE_CXX_COMPILER=clang++")
    endif()
    set(IVS_SANITIZE ON)
    add_compile_options(-fsanitize=fuzzer-no-link)
endif()

if(IVS_SANITIZE)
    set(IVS_SANITIZER_FLAGS -fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
    add_compile_options(${IVS_SANITIZER_FLAGS})
    add_link_options(${IVS_SANITIZER_FLAGS})
    # In the test sources themselves, the null, alignment and dynamic-type checks on every member access
    # took a third of their compile time. The code under test keeps every check, and a null access in a
    # test still stops it under AddressSanitizer.
    set(IVS_TEST_SOURCE_SANITIZER_FLAGS -fno-sanitize=null,alignment,vptr)
endif()

# ThreadSanitizer for the engine's two-thread tests: the hand-over between the main thread's settings and
# the audio thread's render is checked by the tool, not only by the outcome.
# JUCE's own sources are left plain and unoptimised there (see JuceStatic): the engine touches them only
# through inline code, which is instrumented where it is used, and the build stays small.
if(IVS_TSAN)
    set(IVS_SANITIZER_FLAGS -fsanitize=thread -fno-omit-frame-pointer)
    add_compile_options(${IVS_SANITIZER_FLAGS})
    add_link_options(${IVS_SANITIZER_FLAGS})
endif()
