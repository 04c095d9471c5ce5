# Run with cmake -P: installs the development files and the sample bin
# directory of the flumo build into INSTALL_PREFIX, configures and builds the
# program in CONSUMER_SOURCE_DIR against that prefix alone, runs it on a copy
# of the installed template case with the installed bin directory, and runs
# the installed steady program on the case it saved.
foreach(required FLUMO_BUILD_DIR INSTALL_PREFIX CONSUMER_SOURCE_DIR CONSUMER_BUILD_DIR
                 CONSUMER_GENERATOR CONSUMER_COMPILER)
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
foreach(component IN ITEMS development sample_bin)
  run_step("Installing flumo's ${component}"
    ${CMAKE_COMMAND} --install ${FLUMO_BUILD_DIR} --prefix ${INSTALL_PREFIX} --component ${component})
endforeach()
set(installed_bin_dir ${INSTALL_PREFIX}/share/flumo/bin)
foreach(installed include/flumo/model/flumo_model.h include/flumo/container/flumo_export.h
                  share/flumo/bin/flumodef.dat share/flumo/bin/untitled.hyi
                  share/flumo/bin/steady.exe share/flumo/bin/unsteady.exe)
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
file(COPY_FILE ${installed_bin_dir}/untitled.hyi ${case_path})
run_step("The consumer's round trip"
  ${CONSUMER_BUILD_DIR}/case_round_trip ${case_path} ${installed_bin_dir}/)

# The installed program loads the libraries of its own directory, not of the build.
set(output_path ${CONSUMER_BUILD_DIR}/round_trip.hyo)
file(REMOVE ${output_path})
run_step("The installed steady program"
  ${installed_bin_dir}/steady.exe ${case_path} ${output_path} ${installed_bin_dir}/ ${installed_bin_dir}/
    round_trip)
if(NOT EXISTS ${output_path})
  message(FATAL_ERROR "The installed steady program wrote no ${output_path}")
endif()
