# cmake -DTARGET=<fuzz target> -DCORPUS=<folder> [-DSCRATCH=<folder> -DEXPECT_CLEAN_TMPDIR=ON]
#       -P replay_corpus.cmake
# Runs every seed of the corpus once through the target. With EXPECT_CLEAN_TMPDIR the run gets an
# empty TMPDIR of its own, which must be empty again afterwards; nor may a fuzz run's folder be
# left in /tmp (for code that ignores TMPDIR; run it alone, as RUN_SERIAL).
file(GLOB seeds LIST_DIRECTORIES false "${CORPUS}/*")
if(NOT seeds)
    message(FATAL_ERROR "no seeds in ${CORPUS}")
endif()
list(LENGTH seeds count)

set(env "")
if(EXPECT_CLEAN_TMPDIR)
    file(GLOB tmp_before LIST_DIRECTORIES true "/tmp/*fuzz*")
    file(REMOVE_RECURSE "${SCRATCH}")
    file(MAKE_DIRECTORY "${SCRATCH}")
    set(env ${CMAKE_COMMAND} -E env "TMPDIR=${SCRATCH}")
endif()

execute_process(COMMAND ${env} "${TARGET}" -print_final_stats=0 ${seeds}
    OUTPUT_VARIABLE out ERROR_VARIABLE err RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
    string(LENGTH "${err}" length)
    if(length GREATER 6000)
        math(EXPR from "${length} - 6000")
        string(SUBSTRING "${err}" ${from} -1 err)
    endif()
    message(FATAL_ERROR "${TARGET} failed on its corpus (${rc}):\n${out}${err}")
endif()
message(STATUS "${count} seeds replayed")

if(EXPECT_CLEAN_TMPDIR)
    file(GLOB left "${SCRATCH}/*")
    file(GLOB tmp_after LIST_DIRECTORIES true "/tmp/*fuzz*")
    if(tmp_before)
        list(REMOVE_ITEM tmp_after ${tmp_before})
    endif()
    list(APPEND left ${tmp_after})
    if(left)
        message(FATAL_ERROR "left behind: ${left}")
    endif()
    file(REMOVE_RECURSE "${SCRATCH}")
endif()
