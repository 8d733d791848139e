# What `cmake --install` puts where: the library, libnetmask_list, their
# headers, the CMake package and pkg-config files, netmask-check, the manual
# pages and the documents. Two components: netmask_Runtime (the shared
# libraries, netmask-check, the documents) and netmask_Development (the
# headers, netmask.hpp and its reading among them, the archives, the
# packages' files, allow_netmask(3), netmask_cpp(3) and netmask_list(3)):
#   cmake --install build --component netmask_Runtime
include(GNUInstallDirs)
include(CMakePackageConfigHelpers)

set(NETMASK_INSTALL_CMAKEDIR
    "${CMAKE_INSTALL_LIBDIR}/cmake/netmask"
    CACHE STRING "Where the CMake package is installed, under the prefix")
mark_as_advanced(NETMASK_INSTALL_CMAKEDIR)
set(netmask_cmake_dir ${NETMASK_INSTALL_CMAKEDIR})
# Each kind exports a targets file of its own, so that a static and a shared
# install into one prefix keep both; netmaskConfig.cmake chooses between them.

# libnetmask_list, where it is built, is of the same kind and in the same
# targets file, as netmask::list.
set(netmask_installed_targets netmask netmask_headers)
if(TARGET netmask_list)
  list(APPEND netmask_installed_targets netmask_list)
  install(
    FILES ${PROJECT_SOURCE_DIR}/include/netmask_list.h
    DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}
    COMPONENT netmask_Development)
endif()
install(
  TARGETS ${netmask_installed_targets}
  EXPORT netmask-${netmask_kind}-targets
  ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT netmask_Development
  LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}
          COMPONENT netmask_Runtime
          NAMELINK_COMPONENT netmask_Development
  RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT netmask_Runtime
  INCLUDES
  DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})
install(
  FILES ${PROJECT_SOURCE_DIR}/include/netmask.h
        ${PROJECT_SOURCE_DIR}/include/netmask.hpp
  DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}
  COMPONENT netmask_Development)
install(
  DIRECTORY ${PROJECT_SOURCE_DIR}/include/netmask
  DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}
  COMPONENT netmask_Development)

install(
  EXPORT netmask-${netmask_kind}-targets
  NAMESPACE netmask::
  DESTINATION ${netmask_cmake_dir}
  COMPONENT netmask_Development)
configure_package_config_file(
  ${CMAKE_CURRENT_LIST_DIR}/netmaskConfig.cmake.in
  ${PROJECT_BINARY_DIR}/netmaskConfig.cmake INSTALL_DESTINATION
  ${netmask_cmake_dir})
write_basic_package_version_file(
  ${PROJECT_BINARY_DIR}/netmaskConfigVersion.cmake
  COMPATIBILITY SameMajorVersion)
install(
  FILES ${PROJECT_BINARY_DIR}/netmaskConfig.cmake
        ${PROJECT_BINARY_DIR}/netmaskConfigVersion.cmake
  DESTINATION ${netmask_cmake_dir}
  COMPONENT netmask_Development)

# pkg-config wants absolute paths, so the file is written when installing, for
# the prefix installed to (which `cmake --install --prefix` or CPack may have
# changed since configuring); a relative libdir is given from ${prefix}.
foreach(dir LIBDIR INCLUDEDIR)
  if(IS_ABSOLUTE "${CMAKE_INSTALL_${dir}}")
    set(netmask_pc_${dir} "${CMAKE_INSTALL_${dir}}")
  else()
    set(netmask_pc_${dir} "\${prefix}/${CMAKE_INSTALL_${dir}}")
  endif()
endforeach()
# A Windows program that links the archive must not look for a DLL import.
set(netmask_pc_CFLAGS "")
if(WIN32 AND netmask_kind STREQUAL "static")
  set(netmask_pc_CFLAGS " -DNETMASK_STATIC")
endif()
install(
  CODE "set(netmask_pc_CFLAGS [[${netmask_pc_CFLAGS}]])
        set(PROJECT_DESCRIPTION [[${PROJECT_DESCRIPTION}]])
        set(PROJECT_VERSION [[${PROJECT_VERSION}]])
        set(netmask_pc_LIBDIR [[${netmask_pc_LIBDIR}]])
        set(netmask_pc_INCLUDEDIR [[${netmask_pc_INCLUDEDIR}]])
        configure_file([[${CMAKE_CURRENT_LIST_DIR}/netmask.pc.in]]
                       [[${PROJECT_BINARY_DIR}/netmask.pc]] @ONLY)"
  COMPONENT netmask_Development)
install(
  FILES ${PROJECT_BINARY_DIR}/netmask.pc
  DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig
  COMPONENT netmask_Development)
if(TARGET netmask_list)
  install(
    CODE "set(PROJECT_VERSION [[${PROJECT_VERSION}]])
          set(netmask_pc_LIBDIR [[${netmask_pc_LIBDIR}]])
          set(netmask_pc_INCLUDEDIR [[${netmask_pc_INCLUDEDIR}]])
          configure_file([[${CMAKE_CURRENT_LIST_DIR}/netmask_list.pc.in]]
                         [[${PROJECT_BINARY_DIR}/netmask_list.pc]] @ONLY)"
    COMPONENT netmask_Development)
  install(
    FILES ${PROJECT_BINARY_DIR}/netmask_list.pc
    DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig
    COMPONENT netmask_Development)
  install(
    FILES ${PROJECT_SOURCE_DIR}/doc/netmask_list.3
    DESTINATION ${CMAKE_INSTALL_MANDIR}/man3
    COMPONENT netmask_Development)
endif()

install(
  FILES ${PROJECT_SOURCE_DIR}/doc/allow_netmask.3
        ${PROJECT_SOURCE_DIR}/doc/netmask_cpp.3
  DESTINATION ${CMAKE_INSTALL_MANDIR}/man3
  COMPONENT netmask_Development)

if(TARGET netmask-check)
  install(TARGETS netmask-check RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR}
                                        COMPONENT netmask_Runtime)
  install(
    FILES ${PROJECT_SOURCE_DIR}/doc/netmask-check.1
    DESTINATION ${CMAKE_INSTALL_MANDIR}/man1
    COMPONENT netmask_Runtime)
endif()
install(
  FILES ${PROJECT_SOURCE_DIR}/README.md ${PROJECT_SOURCE_DIR}/BUILDING.md
        ${PROJECT_SOURCE_DIR}/NEWS.md ${PROJECT_SOURCE_DIR}/LICENSE
  DESTINATION ${CMAKE_INSTALL_DOCDIR}
  COMPONENT netmask_Runtime)
