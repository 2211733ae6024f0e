# Includes run one way between the layers of tools/layers.txt; the checker itself must catch a
# core header that reaches up into the link.
add_test(NAME includes_keep_to_their_layers
    COMMAND ${Python3_EXECUTABLE} ${CMAKE_SOURCE_DIR}/tools/check_layers.py ${CMAKE_SOURCE_DIR})
add_test(NAME layer_check_catches_an_upward_include
    COMMAND ${Python3_EXECUTABLE} ${CMAKE_SOURCE_DIR}/tools/check_layers.py
            ${CMAKE_SOURCE_DIR}/tests/fixtures/layers_bad)
set_tests_properties(layer_check_catches_an_upward_include PROPERTIES WILL_FAIL TRUE)

# The sources follow .clang-format (./run format mends them).
find_program(TAVRO_CLANG_FORMAT NAMES clang-format-14 clang-format)
if(TAVRO_CLANG_FORMAT)
    add_test(NAME sources_follow_clang_format COMMAND ${CMAKE_SOURCE_DIR}/run format --check)
endif()
