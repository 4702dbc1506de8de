# ivs_add_library(<name> SOURCES ... [DEPS ...])
# One static library per code folder. Headers are included from the repository root ("engine/Transport.h").
function(ivs_add_library name)
    cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
    add_library(${name} STATIC ${ARG_SOURCES})
    target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
    target_link_libraries(${name} PUBLIC ${ARG_DEPS})
    target_compile_options(${name} PRIVATE -Wall -Wextra)
endfunction()

# ivs_add_test(<name> SOURCES ... DEPS ...)
# One GoogleTest binary per code folder, each test registered with CTest.
function(ivs_add_test name)
    cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
    add_executable(${name} ${ARG_SOURCES})
    target_link_libraries(${name} PRIVATE ${ARG_DEPS} ivs_test_support GTest::gtest GTest::gmock)
    target_compile_options(${name} PRIVATE -Wall -Wextra)
    gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 PROPERTIES ENVIRONMENT "IVS_SOURCE_DIR=${PROJECT_SOURCE_DIR}")
endfunction()
