# The export table is the single source of the exported names: its counts and
# name forms are checked on every test run, before any entry point is built.
add_test(NAME export_table_is_consistent
    COMMAND ${Python3_EXECUTABLE} ${CMAKE_SOURCE_DIR}/tools/check_export_table.py
            ${CMAKE_SOURCE_DIR}/src/api/exports.tsv)
# The size rules of that check, tried on broken copies of the table: a row that fills a buffer
# without its size fails, and every size the table gives reaches the public header.
add_test(NAME export_table_size_rules_catch_a_missing_size
    COMMAND ${Python3_EXECUTABLE} ${CMAKE_SOURCE_DIR}/tests/support/export_table_sizes_test.py
            ${CMAKE_SOURCE_DIR}/src/api/exports.tsv)
# The value rule of that check, tried the same way: a row whose code, mode, flag, mask or format
# argument is left without its values fails, and the values reach the public header.
add_test(NAME export_table_value_rules_catch_missing_values
    COMMAND ${Python3_EXECUTABLE} ${CMAKE_SOURCE_DIR}/tests/support/export_table_values_test.py
            ${CMAKE_SOURCE_DIR}/src/api/exports.tsv)
