# cmake -DPROBE=<program> -P expect_ub_stop.cmake
# The probe overflows a signed integer: it must be reported and must stop the program.
execute_process(COMMAND "${PROBE}" OUTPUT_VARIABLE out ERROR_VARIABLE err RESULT_VARIABLE rc)
if(NOT err MATCHES "runtime error: signed integer overflow")
    message(FATAL_ERROR "the overflow was not reported:\n${out}${err}")
endif()
if(rc EQUAL 0 OR out MATCHES "went on after the overflow")
    message(FATAL_ERROR "the program went on after the report (exit ${rc}):\n${out}${err}")
endif()
