# Registers a GoogleTest binary's tests with CTest a few at a time: each entry runs up to GROUP_SIZE tests of
# one suite in one process. A sanitized test process takes about a second to start and to leak-check at its
# end; paid once per test, that was a large share of the whole run.
# Run at build time (cmake -P) with TEST_EXECUTABLE, CTEST_FILE, WORKING_DIR, SOURCE_DIR and GROUP_SIZE, and
# LONG_SUITES (comma-separated): suites whose tests take minutes. Each of their tests gets an entry of its own
# with a high COST, which CTest starts first when it has no times of an earlier run (a clean clone): started
# halfway through, one such entry outlasted all the others.
# Entries are named after their suite ("Suite", or "Suite-1", "Suite-2"... when it is split). An entry whose
# tests were all skipped counts as skipped by its exit code, 77 (tests/support/TestMain.cpp): GoogleTest's
# summary reads the same when they all failed. One test alone: the binary's --gtest_filter.

cmake_minimum_required(VERSION 3.18) # a script run with -P sets no policies of its own

execute_process(COMMAND "${TEST_EXECUTABLE}" --gtest_list_tests
                WORKING_DIRECTORY "${WORKING_DIR}"
                TIMEOUT 60
                RESULT_VARIABLE listed
                OUTPUT_VARIABLE listing
                ERROR_VARIABLE listingErrors)
if(NOT listed EQUAL 0)
    message(FATAL_ERROR "Listing the tests of ${TEST_EXECUTABLE} failed (${listed}):\n${listing}\n${listingErrors}")
endif()

# The listing: "Suite." lines, each followed by its tests indented by two spaces; parameters follow a "#".
string(REPLACE ";" "\\;" listing "${listing}")
string(REPLACE "\n" ";" lines "${listing}")
set(suites "")
set(key "")
foreach(line IN LISTS lines)
    if(line MATCHES "^([^ #]+)\\.( +#.*)?$")
        set(suite "${CMAKE_MATCH_1}")
        set(key "")
        if(NOT suite MATCHES "(^|/)DISABLED_")
            string(MAKE_C_IDENTIFIER "s_${suite}" key)
            if(NOT DEFINED ${key})
                list(APPEND suites "${suite}")
                set(${key} "")
            endif()
        endif()
    elseif(key AND line MATCHES "^  ([^ #]+)( +#.*)?$")
        set(test "${CMAKE_MATCH_1}")
        if(NOT test MATCHES "^DISABLED_")
            list(APPEND ${key} "${suite}.${test}")
        endif()
    endif()
endforeach()

string(REPLACE "," ";" longSuites "${LONG_SUITES}")
set(script "")
foreach(suite IN LISTS suites)
    string(MAKE_C_IDENTIFIER "s_${suite}" key)
    list(LENGTH ${key} count)
    set(size ${GROUP_SIZE})
    set(cost "")
    if(suite IN_LIST longSuites)
        set(size 1)
        set(cost " COST 1000")
    endif()
    math(EXPR groups "(${count} + ${size} - 1) / ${size}")
    foreach(group RANGE 1 ${groups})
        if(group GREATER groups)
            break()
        endif()
        math(EXPR first "(${group} - 1) * ${size}")
        list(SUBLIST ${key} ${first} ${size} tests)
        list(JOIN tests ":" filter)
        set(name "${suite}")
        if(size EQUAL 1)
            set(name "${tests}")
        elseif(groups GREATER 1)
            set(name "${suite}-${group}")
        endif()
        string(APPEND script
               "add_test([==[${name}]==] [==[${TEST_EXECUTABLE}]==] [==[--gtest_filter=${filter}]==])\n"
               "set_tests_properties([==[${name}]==] PROPERTIES WORKING_DIRECTORY [==[${WORKING_DIR}]==]"
               " ENVIRONMENT [==[IVS_SOURCE_DIR=${SOURCE_DIR}]==]"
               " SKIP_RETURN_CODE 77${cost})\n")
    endforeach()
endforeach()
file(WRITE "${CTEST_FILE}" "${script}")
