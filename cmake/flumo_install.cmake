# `cmake --install` puts the class interface of libflumo into a prefix: the
# headers under include/flumo (included as "model/flumo_model.h" and so on),
# libflumo with the libraries it loads beside it in lib/, and a CMake package
# configuration, so that a C++ program can say
#
#     find_package(flumo REQUIRED)
#     target_link_libraries(program PRIVATE flumo::flumo)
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
