# cmake -DEXECUTABLE=<gtest program> -DPATTERNS=<pattern>:<pattern>... -P check_gtest_patterns.cmake
# Fails when a gtest filter pattern names no test case of the program.
string(REPLACE ":" ";" patterns "${PATTERNS}")
foreach(pattern IN LISTS patterns)
    execute_process(COMMAND "${EXECUTABLE}" --gtest_list_tests "--gtest_filter=${pattern}"
        OUTPUT_VARIABLE listed RESULT_VARIABLE rc)
    if(NOT rc EQUAL 0)
        message(FATAL_ERROR "${EXECUTABLE} could not list its tests (${rc})")
    endif()
    # Case names are the indented lines of the listing.
    if(NOT listed MATCHES "\n  [^ \n]")
        message(FATAL_ERROR "no test case matches \"${pattern}\"")
    endif()
endforeach()
