# The export table is the single source of the exported names: its counts and
# name forms are checked on every test run, before any entry point is built.
add_test(NAME export_table_is_consistent
    COMMAND ${Python3_EXECUTABLE} ${CMAKE_SOURCE_DIR}/tools/check_export_table.py
            ${CMAKE_SOURCE_DIR}/src/api/exports.tsv)
