# Run with cmake -P: runs one example script in an emptied WORK_DIR with the
# module on the path; the test fails when the script does, or when it wrote
# no WORK_DIR/EXPECT_FILE where one is named.
file(REMOVE_RECURSE ${WORK_DIR})
file(MAKE_DIRECTORY ${WORK_DIR})
execute_process(
  COMMAND ${CMAKE_COMMAND} -E env PYTHONPATH=${MODULE_DIR} ${PYTHON} ${SCRIPT} ${SAMPLE_BIN_DIR} ${WORK_DIR}
  RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "${SCRIPT} failed (${result})")
endif()
if(EXPECT_FILE AND NOT EXISTS ${WORK_DIR}/${EXPECT_FILE})
  message(FATAL_ERROR "${SCRIPT} wrote no ${EXPECT_FILE}")
endif()
