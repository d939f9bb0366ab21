# SPDX-License-Identifier: GPL-3.0-or-later
# Runs bench/report.py on the result file here and compares its tables with report.md.
execute_process(COMMAND ${PYTHON} ${SOURCE}/report.py ${SOURCE}/testdata/result.json
                OUTPUT_FILE ${OUTPUT} RESULT_VARIABLE status)
if(NOT status EQUAL 0)
    message(FATAL_ERROR "bench/report.py failed (${status})")
endif()
execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${OUTPUT} ${SOURCE}/testdata/report.md
                RESULT_VARIABLE differ)
if(differ)
    execute_process(COMMAND diff -u ${SOURCE}/testdata/report.md ${OUTPUT})
    message(FATAL_ERROR "bench/report.py's tables differ from bench/testdata/report.md")
endif()
