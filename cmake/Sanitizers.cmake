# The test build runs under ASan and UBSan: this system reads outside files and MIDI, and its faults are
# memory faults. Applied to every target, JUCE included, so the whole program is instrumented.
if(IVS_SANITIZE)
    set(IVS_SANITIZER_FLAGS -fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
    add_compile_options(${IVS_SANITIZER_FLAGS})
    add_link_options(${IVS_SANITIZER_FLAGS})
endif()
