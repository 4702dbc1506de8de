# Our own code builds without a warning, and stays so: in every target of ours (never in JUCE's own sources,
# ivs_juce) a warning is an error. IVS_WERROR=OFF lets a newer compiler's new warnings through locally.
option(IVS_WERROR "Treat warnings in our own code as errors" ON)
set(IVS_WARNING_FLAGS -Wall -Wextra)
if(IVS_WERROR)
    list(APPEND IVS_WARNING_FLAGS -Werror)
endif()

# JUCE's headers took most of a project source's compile time: they are parsed once, here, and every project
# library reuses that precompiled copy.
add_library(ivs_library_pch OBJECT ${CMAKE_CURRENT_LIST_DIR}/Precompiled.cpp)
target_link_libraries(ivs_library_pch PRIVATE ivs_juce)
target_compile_options(ivs_library_pch PRIVATE ${IVS_WARNING_FLAGS})
target_precompile_headers(ivs_library_pch PRIVATE
    <juce_audio_processors/juce_audio_processors.h>
    <juce_audio_formats/juce_audio_formats.h>)

# Every unit pays a fixed five to ten seconds of the processor before its own code: the framework's headers
# leave templates that the compiler instantiates again at the end of each unit, precompiled or not. So the
# sources of every library, and of the test binaries that opt in (all but the fuzz replays, whose harness is
# a macro), are compiled a few at a time as one unit; clang-tidy reads all of a target's batches as one.
# Helpers in the anonymous namespaces of one target's files must then have names of their own; a source whose
# headers define macros that break others (X11) is left out with SKIP_UNITY_BUILD_INCLUSION. IVS_UNITY=OFF
# compiles one source at a time, for quick edits of one file.
option(IVS_UNITY "Compile the sources of libraries and opted-in test binaries in batches" ON)
set(IVS_UNITY_BATCH_SIZE 8 CACHE STRING "Sources in one unity batch (0: a whole library or test binary)")
function(ivs_use_unity_batches target)
    if(IVS_UNITY)
        set_target_properties(${target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE ${IVS_UNITY_BATCH_SIZE})
    endif()
endfunction()

# ivs_add_library(<name> SOURCES ... [DEPS ...])
# One static library per code folder. Headers are included from the repository root ("engine/Transport.h").
function(ivs_add_library name)
    cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
    add_library(${name} STATIC ${ARG_SOURCES})
    ivs_use_unity_batches(${name})
    target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
    target_link_libraries(${name} PUBLIC ${ARG_DEPS})
    target_compile_options(${name} PRIVATE ${IVS_WARNING_FLAGS})
    target_precompile_headers(${name} REUSE_FROM ivs_library_pch)
endfunction()

# ivs_add_test(<name> [UNITY] SOURCES ... DEPS ... [LONG_SUITES ...])
# One GoogleTest binary per code folder, its tests registered with CTest. UNITY puts its sources in unity
# batches as the libraries' are; a test folder opts in once its files' helpers have names of their own.
# LONG_SUITES names suites whose tests take minutes each: CTest starts them first, one test per process, so
# they run beside the rest instead of after it.
function(ivs_add_test name)
    cmake_parse_arguments(ARG "UNITY" "" "SOURCES;DEPS;LONG_SUITES" ${ARGN})
    add_executable(${name} ${ARG_SOURCES})
    if(ARG_UNITY)
        ivs_use_unity_batches(${name})
    endif()
    target_link_libraries(${name} PRIVATE ${ARG_DEPS} ivs_test_support GTest::gtest GTest::gmock)
    target_precompile_headers(${name} REUSE_FROM ivs_test_support)
    target_compile_options(${name} PRIVATE ${IVS_TEST_SOURCE_SANITIZER_FLAGS})
    target_compile_options(${name} PRIVATE ${IVS_WARNING_FLAGS})
    # CTest runs the tests a few of one suite at a time (cmake/TestGroups.cmake), listed once the binary is built.
    set(groupsFile ${CMAKE_CURRENT_BINARY_DIR}/${name}_groups.cmake)
    list(JOIN ARG_LONG_SUITES "," longSuites)
    add_custom_command(TARGET ${name} POST_BUILD
        COMMAND ${CMAKE_COMMAND} -D TEST_EXECUTABLE=$<TARGET_FILE:${name}> -D CTEST_FILE=${groupsFile}
                -D WORKING_DIR=${CMAKE_CURRENT_BINARY_DIR} -D SOURCE_DIR=${PROJECT_SOURCE_DIR} -D GROUP_SIZE=8
                -D LONG_SUITES=${longSuites} -P ${PROJECT_SOURCE_DIR}/cmake/TestGroups.cmake
        VERBATIM)
    set(includeFile ${CMAKE_CURRENT_BINARY_DIR}/${name}_include.cmake)
    file(WRITE ${includeFile}
         "if(EXISTS [==[${groupsFile}]==])\n"
         "    include([==[${groupsFile}]==])\n"
         "else()\n"
         "    add_test([==[${name}_NOT_BUILT]==] [==[${name}_NOT_BUILT]==])\n"
         "endif()\n")
    set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${includeFile})
endfunction()

# ivs_add_folder_library(<name> DEPS ...)
# The library of the current code folder, from every .cpp in it; a folder without sources adds nothing.
function(ivs_add_folder_library name)
    cmake_parse_arguments(ARG "" "" "DEPS" ${ARGN})
    file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
    if(sources)
        ivs_add_library(${name} SOURCES ${sources} DEPS ${ARG_DEPS})
    endif()
endfunction()

# ivs_add_header_library(<name> [DEPS ...])
# The library of a code folder of headers only: it carries the include path and what its headers need, so
# that a folder using them says so in its own dependencies.
function(ivs_add_header_library name)
    cmake_parse_arguments(ARG "" "" "DEPS" ${ARGN})
    add_library(${name} INTERFACE)
    target_include_directories(${name} INTERFACE ${PROJECT_SOURCE_DIR})
    target_link_libraries(${name} INTERFACE ${ARG_DEPS})
endfunction()

# ivs_add_folder_tests(<name> [UNITY] DEPS ... [LONG_SUITES ...])
# The test binary of the current test folder, once its code folder's library and a test source exist.
function(ivs_add_folder_tests name)
    cmake_parse_arguments(ARG "UNITY" "" "DEPS;LONG_SUITES" ${ARGN})
    file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
    foreach(dep IN LISTS ARG_DEPS)
        if(NOT TARGET ${dep})
            return()
        endif()
    endforeach()
    if(sources)
        set(unity "")
        if(ARG_UNITY)
            set(unity UNITY)
        endif()
        ivs_add_test(${name} ${unity} SOURCES ${sources} DEPS ${ARG_DEPS} LONG_SUITES ${ARG_LONG_SUITES})
    endif()
endfunction()
