# Runs clang-format over every C++ source git tracks in SOURCE_DIR, with the
# repository's .clang-format: MODE=fix rewrites the files in place, MODE=check
# changes nothing and fails, naming each file, when one is not formatted.
#
#     cmake -DSOURCE_DIR=... -DCLANG_FORMAT=... -DGIT=... -DMODE=fix|check -P Format.cmake
foreach(variable SOURCE_DIR CLANG_FORMAT GIT MODE)
    if(NOT DEFINED ${variable})
        message(FATAL_ERROR "Format.cmake: ${variable} is not set")
    endif()
endforeach()

execute_process(COMMAND "${GIT}" -c core.quotePath=false ls-files -- "*.cpp" "*.h"
    WORKING_DIRECTORY "${SOURCE_DIR}"
    OUTPUT_VARIABLE listing RESULT_VARIABLE status)
if(NOT status EQUAL 0)
    message(FATAL_ERROR "git ls-files failed in ${SOURCE_DIR}")
endif()
# One name a line (the tree has no name with a line break or a semicolon);
# a tracked file deleted in the working tree is passed over.
string(REPLACE "\n" ";" files "${listing}")
set(sources "")
foreach(file IN LISTS files)
    if(NOT file STREQUAL "" AND EXISTS "${SOURCE_DIR}/${file}")
        list(APPEND sources "${file}")
    endif()
endforeach()

if(MODE STREQUAL "fix")
    set(arguments -i)
elseif(MODE STREQUAL "check")
    set(arguments --dry-run -Werror)
else()
    message(FATAL_ERROR "Format.cmake: MODE is fix or check, not ${MODE}")
endif()

list(LENGTH sources count)
set(from 0)
set(failed FALSE)
# In batches, to stay well below the command line's length limit.
while(from LESS count)
    list(SUBLIST sources ${from} 100 batch)
    execute_process(COMMAND "${CLANG_FORMAT}" ${arguments} -- ${batch}
        WORKING_DIRECTORY "${SOURCE_DIR}" RESULT_VARIABLE status)
    if(NOT status EQUAL 0)
        set(failed TRUE)
    endif()
    math(EXPR from "${from} + 100")
endwhile()
if(failed)
    if(MODE STREQUAL "check")
        message(FATAL_ERROR "Some sources are not formatted: cmake --build BUILD --target format")
    endif()
    message(FATAL_ERROR "clang-format failed")
endif()
if(MODE STREQUAL "fix")
    message(STATUS "clang-format: ${count} sources formatted")
else()
    message(STATUS "clang-format: ${count} sources checked")
endif()
