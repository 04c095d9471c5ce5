# Run with cmake -P: runs one example script with the module on the path. Its
# work directory lies two levels below an emptied WORK_DIR and does not exist
# yet: the script makes it. The test fails when the script does, or when it
# wrote no EXPECT_FILE in its work directory where one is named.
file(REMOVE_RECURSE ${WORK_DIR})
set(work ${WORK_DIR}/new/work)
execute_process(
  COMMAND ${CMAKE_COMMAND} -E env PYTHONPATH=${MODULE_DIR} ${PYTHON} ${SCRIPT} ${SAMPLE_BIN_DIR} ${work}
  RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "${SCRIPT} failed (${result})")
endif()
if(EXPECT_FILE AND NOT EXISTS ${work}/${EXPECT_FILE})
  message(FATAL_ERROR "${SCRIPT} wrote no ${EXPECT_FILE}")
endif()
