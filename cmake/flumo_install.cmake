# `cmake --install` puts the class interface of libflumo into a prefix: the
# headers under include/flumo (included as "model/flumo_model.h" and so on),
# libflumo with the libraries it loads beside it in lib/, and a CMake package
# configuration (component development), so that a C++ program can say
#
#     find_package(flumo REQUIRED)
#     target_link_libraries(program PRIVATE flumo::flumo)
#
# and the sample bin directory in share/flumo/bin/ (component sample_bin).
# A wheel (a pip build) holds the Python module with the libraries it loads
# (component python) and the same sample bin directory.
include(GNUInstallDirs)
include(CMakePackageConfigHelpers)

# The headers are C++20; a program that includes them must be built so too.
target_compile_features(flumo INTERFACE cxx_std_20)

set(FLUMO_CMAKE_INSTALL_DIR ${CMAKE_INSTALL_LIBDIR}/cmake/flumo)

# libflumo and the stand-in libraries it links; the engine library only where
# this tree builds it.
set(flumo_installed_libraries flumo vexis component_calc)
if(TARGET flumo_engine_native)
  list(APPEND flumo_installed_libraries flumo_engine_native)
endif()
# Installed side by side, each finds the others in its own directory.
set_target_properties(${flumo_installed_libraries} PROPERTIES INSTALL_RPATH "$ORIGIN")

install(TARGETS ${flumo_installed_libraries}
  EXPORT flumoTargets
  LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT development
  RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT development)

foreach(subsystem IN ITEMS container items definitions model saving editing computation)
  install(DIRECTORY ${PROJECT_SOURCE_DIR}/${subsystem}/
    DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/flumo/${subsystem}
    COMPONENT development
    FILES_MATCHING PATTERN "*.h")
endforeach()

install(EXPORT flumoTargets
  NAMESPACE flumo::
  DESTINATION ${FLUMO_CMAKE_INSTALL_DIR}
  COMPONENT development)
configure_package_config_file(${CMAKE_CURRENT_LIST_DIR}/flumoConfig.cmake.in
  ${CMAKE_CURRENT_BINARY_DIR}/flumoConfig.cmake
  INSTALL_DESTINATION ${FLUMO_CMAKE_INSTALL_DIR})
write_basic_package_version_file(${CMAKE_CURRENT_BINARY_DIR}/flumoConfigVersion.cmake
  VERSION ${PROJECT_VERSION}
  COMPATIBILITY SameMinorVersion)
install(FILES
  ${CMAKE_CURRENT_BINARY_DIR}/flumoConfig.cmake
  ${CMAKE_CURRENT_BINARY_DIR}/flumoConfigVersion.cmake
  DESTINATION ${FLUMO_CMAKE_INSTALL_DIR}
  COMPONENT development)

# The sample bin directory: the definition database, the template case and
# the computation programs, with a copy of the container library that the
# programs load, so that the directory needs nothing outside itself. A
# wheel's data directory is the prefix of the environment it goes into, so
# there too it lands in <prefix>/share/flumo/bin/.
if(SKBUILD)
  set(flumo_bin_install_dir ${SKBUILD_DATA_DIR}/share/flumo/bin)
else()
  set(flumo_bin_install_dir ${CMAKE_INSTALL_DATADIR}/flumo/bin)
endif()
install(FILES ${FLUMO_SAMPLE_BIN_FILES} DESTINATION ${flumo_bin_install_dir} COMPONENT sample_bin)
install(TARGETS steady_program unsteady_program vexis
  RUNTIME DESTINATION ${flumo_bin_install_dir} COMPONENT sample_bin
  LIBRARY DESTINATION ${flumo_bin_install_dir} COMPONENT sample_bin)

# The wheel: only the module at the top of site-packages; the libraries it
# loads in a folder of its own, pyflumo.libs/, which the module's run path
# names, so that no other package's library of the same name can take their
# place.
if(SKBUILD AND TARGET pyflumo)
  set_target_properties(pyflumo PROPERTIES INSTALL_RPATH "$ORIGIN/pyflumo.libs")
  install(TARGETS pyflumo LIBRARY DESTINATION . COMPONENT python)
  install(TARGETS ${flumo_installed_libraries} LIBRARY DESTINATION pyflumo.libs COMPONENT python)
endif()
