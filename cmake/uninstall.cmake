# Removes what the installs from build folders put in place, by their
# manifests: install_manifest.txt and a component install's
# install_manifest_COMPONENT.txt. Then it removes the folders that are
# netmask's own, the CMake package's, the documents' and the companion's
# headers' (include/netmask), where they are left empty; the folders above them, which the install may have made but others
# share (lib/cmake, share/doc), stay.
#   cmake -D "NETMASK_BUILD_DIRS=build/a;build/b" -P cmake/uninstall.cmake
# A manifest is read a line a path, so a prefix with spaces is removed as it
# was installed.
if(NOT NETMASK_BUILD_DIRS)
  message(FATAL_ERROR "usage: cmake -D NETMASK_BUILD_DIRS=BUILD[;BUILD...] "
                      "-P cmake/uninstall.cmake")
endif()

set(manifests "")
foreach(build IN LISTS NETMASK_BUILD_DIRS)
  file(GLOB found "${build}/install_manifest*.txt")
  if(NOT found)
    message(FATAL_ERROR "${build} holds no install manifest: nothing was "
                        "installed from it")
  endif()
  list(APPEND manifests ${found})
endforeach()

set(own_folders "")
foreach(manifest IN LISTS manifests)
  file(STRINGS "${manifest}" paths)
  foreach(path IN LISTS paths)
    if(path MATCHES "/(netmaskConfig\\.cmake|NEWS\\.md|netmask/detail/[^/]+\\.h)$")
      get_filename_component(folder "${path}" DIRECTORY)
      list(APPEND own_folders "${folder}")
    endif()
    if(EXISTS "${path}" OR IS_SYMLINK "${path}")
      message(STATUS "Removing ${path}")
      file(REMOVE "${path}")
    endif()
  endforeach()
endforeach()

# A folder is removed only when empty; above the package's and the
# documents' own, only folders named after netmask (share/netmask of
# NETMASK_INSTALL_CMAKEDIR=share/netmask/cmake) are netmask's too.
list(REMOVE_DUPLICATES own_folders)
foreach(folder IN LISTS own_folders)
  while(IS_DIRECTORY "${folder}")
    file(GLOB left "${folder}/*")
    if(left)
      break()
    endif()
    message(STATUS "Removing ${folder}")
    file(REMOVE_RECURSE "${folder}")
    get_filename_component(folder "${folder}" DIRECTORY)
    get_filename_component(name "${folder}" NAME)
    if(NOT name MATCHES "netmask")
      break()
    endif()
  endwhile()
endforeach()
