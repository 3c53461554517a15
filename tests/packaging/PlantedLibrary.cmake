# For each of NAMES, plants PLANTED under that name alone in a fresh WORK_DIR,
# starts PROGRAM there on DOCUMENT, and fails when the dynamic loader loaded
# the planted copy (its constructor leaves a marker file) or the program did
# not succeed. One name at a time, so that a planted copy that is loaded gets
# as far as its constructor. As a control, a run with the planted library
# preloaded must leave the marker, which shows that a loaded copy is seen.
cmake_minimum_required(VERSION 3.25)
set(marker "${WORK_DIR}/loaded.txt")

# Answers the exit status, and the output when the document was not written in full.
function(run_program result output)
    execute_process(
        COMMAND "${CMAKE_COMMAND}" -E env --unset=LD_LIBRARY_PATH --unset=LD_PRELOAD
                "TELMUR_PLANTED_MARKER=${marker}" ${ARGN} "${PROGRAM}" --compact "${DOCUMENT}"
        WORKING_DIRECTORY "${WORK_DIR}"
        RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
    if(out MATCHES "\"ClassType\":\"MechanismRoot\"")
        set(text "")
    else()
        string(SUBSTRING "${out}${err}" 0 2000 text)
    endif()
    set(${result} "${status}" PARENT_SCOPE)
    set(${output} "${text}" PARENT_SCOPE)
endfunction()

foreach(name IN LISTS NAMES)
    file(REMOVE_RECURSE "${WORK_DIR}")
    file(MAKE_DIRECTORY "${WORK_DIR}")
    file(COPY_FILE "${PLANTED}" "${WORK_DIR}/${name}")
    run_program(status output)
    if(EXISTS "${marker}")
        file(READ "${marker}" loaded)
        message(FATAL_ERROR "${PROGRAM} started in ${WORK_DIR} loaded the planted ${loaded}")
    endif()
    if(NOT status EQUAL 0 OR output)
        message(FATAL_ERROR "${PROGRAM} with a planted ${name} failed (${status}):\n${output}")
    endif()
endforeach()

# ASan insists on coming first among the loaded libraries; the control run
# preloads the planted library before it on purpose.
file(REMOVE_RECURSE "${WORK_DIR}")
file(MAKE_DIRECTORY "${WORK_DIR}")
file(COPY_FILE "${PLANTED}" "${WORK_DIR}/preloaded.so")
run_program(status output LD_PRELOAD=${WORK_DIR}/preloaded.so ASAN_OPTIONS=verify_asan_link_order=0)
if(NOT EXISTS "${marker}")
    message(FATAL_ERROR "the preloaded planted library left no marker (${status}):\n${output}")
endif()
file(REMOVE_RECURSE "${WORK_DIR}")
