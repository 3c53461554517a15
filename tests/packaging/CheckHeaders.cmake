# Compiles one translation unit that includes the umbrella header and then
# every other installed header, with COMPILER and the strictest warnings a
# host is likely to use, as errors.
cmake_minimum_required(VERSION 3.25)
file(GLOB_RECURSE headers RELATIVE "${INCLUDE_DIR}" "${INCLUDE_DIR}/*.h")
if(NOT "telmur/TELMUR.h" IN_LIST headers)
    message(FATAL_ERROR "no umbrella header in ${INCLUDE_DIR}")
endif()
list(SORT headers)
set(source "#include <telmur/TELMUR.h>\n")
foreach(header IN LISTS headers)
    string(APPEND source "#include <${header}>\n")
endforeach()
string(APPEND source "int main() { return 0; }\n")
file(WRITE "${WORK_DIR}/AllHeaders.cpp" "${source}")
execute_process(
    COMMAND "${COMPILER}" -std=c++20 -fsyntax-only -Werror -Wall -Wextra -Wshadow
            "-I${INCLUDE_DIR}" "${WORK_DIR}/AllHeaders.cpp"
    RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT status EQUAL 0)
    message(FATAL_ERROR "the installed headers do not build warning-free:\n${out}${err}")
endif()
