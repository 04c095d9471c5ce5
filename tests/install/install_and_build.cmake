# Run with cmake -P: installs the development files of the flumo build into
# INSTALL_PREFIX, configures and builds the program in CONSUMER_SOURCE_DIR
# against that prefix alone, and runs it on a copy of the template case.
foreach(required FLUMO_BUILD_DIR INSTALL_PREFIX CONSUMER_SOURCE_DIR CONSUMER_BUILD_DIR
                 CONSUMER_GENERATOR CONSUMER_COMPILER SAMPLE_BIN_DIR)
  if(NOT DEFINED ${required})
    message(FATAL_ERROR "install_and_build.cmake needs -D${required}=...")
  endif()
endforeach()

function(run_step what)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE result)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "${what} failed (${result})")
  endif()
endfunction()

file(REMOVE_RECURSE ${INSTALL_PREFIX} ${CONSUMER_BUILD_DIR})
run_step("Installing flumo"
  ${CMAKE_COMMAND} --install ${FLUMO_BUILD_DIR} --prefix ${INSTALL_PREFIX} --component development)
foreach(installed include/flumo/model/flumo_model.h include/flumo/container/flumo_export.h)
  if(NOT EXISTS ${INSTALL_PREFIX}/${installed})
    message(FATAL_ERROR "The prefix lacks ${installed}")
  endif()
endforeach()

run_step("Configuring the consumer"
  ${CMAKE_COMMAND} -S ${CONSUMER_SOURCE_DIR} -B ${CONSUMER_BUILD_DIR} -G ${CONSUMER_GENERATOR}
    -DCMAKE_CXX_COMPILER=${CONSUMER_COMPILER} "-DCMAKE_CXX_FLAGS=${CONSUMER_FLAGS}"
    -DCMAKE_PREFIX_PATH=${INSTALL_PREFIX} -DCMAKE_FIND_USE_PACKAGE_REGISTRY=OFF)
run_step("Building the consumer" ${CMAKE_COMMAND} --build ${CONSUMER_BUILD_DIR})

set(case_path ${CONSUMER_BUILD_DIR}/round_trip.hyi)
file(COPY_FILE ${SAMPLE_BIN_DIR}/untitled.hyi ${case_path})
run_step("The consumer's round trip"
  ${CONSUMER_BUILD_DIR}/case_round_trip ${case_path} ${SAMPLE_BIN_DIR}/)
