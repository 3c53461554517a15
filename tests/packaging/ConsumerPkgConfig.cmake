# Compiles SOURCE with nothing but the flags pkg-config gives for the
# telmurloader module installed in PREFIX, then runs it on DOCUMENT.
cmake_minimum_required(VERSION 3.25)
file(REMOVE_RECURSE "${WORK_DIR}")
file(MAKE_DIRECTORY "${WORK_DIR}")
execute_process(
    COMMAND "${CMAKE_COMMAND}" -E env "PKG_CONFIG_PATH=${PREFIX}/${LIBDIR}/pkgconfig"
            "${PKG_CONFIG}" --cflags --libs telmurloader
    RESULT_VARIABLE status OUTPUT_VARIABLE flags ERROR_VARIABLE err OUTPUT_STRIP_TRAILING_WHITESPACE)
if(NOT status EQUAL 0)
    message(FATAL_ERROR "pkg-config does not know telmurloader:\n${err}")
endif()
separate_arguments(flags UNIX_COMMAND "${flags}")
separate_arguments(extra UNIX_COMMAND "${EXTRA_FLAGS}")
execute_process(
    COMMAND "${COMPILER}" ${extra} "${SOURCE}" -o "${WORK_DIR}/consumer" ${flags}
            "-Wl,-rpath,${PREFIX}/${LIBDIR}"
    RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT status EQUAL 0)
    message(FATAL_ERROR "compiling with the flags of pkg-config (${flags}) failed:\n${out}${err}")
endif()
execute_process(COMMAND "${WORK_DIR}/consumer" "${DOCUMENT}"
    RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT status EQUAL 0 OR NOT out MATCHES "\"ClassType\":\"MechanismRoot\"")
    message(FATAL_ERROR "the consumer failed (${status}):\n${out}${err}")
endif()
file(REMOVE_RECURSE "${WORK_DIR}")
