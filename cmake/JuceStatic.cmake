# JUCE's modules are compiled once, into the static library ivs_juce, which every project library links.
find_package(JUCE 7.0.5 CONFIG REQUIRED)
# Debian's JUCE leaves PNG, JPEG and zlib to the system libraries.
find_package(PNG REQUIRED)
find_package(JPEG REQUIRED)
find_package(ZLIB REQUIRED)

add_library(ivs_juce STATIC)
target_link_libraries(ivs_juce
    PRIVATE
        juce::juce_core
        juce::juce_events
        juce::juce_data_structures
        juce::juce_audio_basics
        juce::juce_audio_devices
        juce::juce_audio_formats
        juce::juce_audio_processors
        juce::juce_audio_utils
        juce::juce_graphics
        juce::juce_gui_basics
        juce::juce_gui_extra
    PUBLIC
        juce::juce_recommended_config_flags
        PNG::PNG
        JPEG::JPEG
        ZLIB::ZLIB)

target_compile_definitions(ivs_juce
    PUBLIC
        JUCE_WEB_BROWSER=0
        JUCE_USE_CURL=0
        JUCE_USE_FLAC=0
        JUCE_USE_OGGVORBIS=0
        JUCE_USE_MP3AUDIOFORMAT=0
        JUCE_USE_LAME_AUDIO_FORMAT=0
        JUCE_USE_WINDOWS_MEDIA_FORMAT=0
        JUCE_ALSA=1
        JUCE_JACK=1
        JUCE_PLUGINHOST_VST3=0
        JUCE_PLUGINHOST_LV2=0
        JUCE_DISPLAY_SPLASH_SCREEN=0
        JUCE_REPORT_APP_USAGE=0
        JUCE_GLOBAL_MODULE_SETTINGS_INCLUDED=1
        JUCE_STRICT_REFCOUNTEDPOINTER=1
        JUCE_STANDALONE_APPLICATION=1
    INTERFACE
        $<TARGET_PROPERTY:ivs_juce,COMPILE_DEFINITIONS>)

# The sanitized test builds keep line tables only: reports still name functions, files and lines, and the
# full debug information (read only by a debugger) cost a fifth to a third of a test source's compile time.
# It rides on a target linked after JUCE's recommended flags, which end with -g.
add_library(ivs_line_tables INTERFACE)
if(IVS_SANITIZE OR IVS_TSAN)
    target_compile_options(ivs_line_tables INTERFACE -g1)
endif()
target_link_libraries(ivs_juce PUBLIC ivs_line_tables)

target_include_directories(ivs_juce INTERFACE $<TARGET_PROPERTY:ivs_juce,INCLUDE_DIRECTORIES>)
set_target_properties(ivs_juce PROPERTIES POSITION_INDEPENDENT_CODE ON)
if(IVS_TSAN)
    target_compile_options(ivs_juce PRIVATE -fno-sanitize=thread -O0 -g0)
endif()
