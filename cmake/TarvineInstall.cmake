# What `cmake --install` puts under the prefix for a host application: each
# library with its public headers as they are included in this tree
# (include/<library>/...), the platform's shared libraries and headers they
# rest on, the registration tool, a CMake package (find_package(tarvine
# COMPONENTS imagestore imgio ...) giving tarvine::<library> imported
# targets) and one pkg-config file per library (tarvine-<library>.pc).
#
# Every public header defaults its export macro to nothing when it is not
# being compiled into its own library, which is what a consumer needs on
# ELF, so no generated header is needed.
#
# The package file is written by this module rather than by install(EXPORT):
# the libraries link static cores of the tree that a host never sees, and
# the imported targets name only what a host links.
include(GNUInstallDirs)
include(CMakePackageConfigHelpers)

set_property(GLOBAL PROPERTY TARVINE_INSTALLED_COMPONENTS "")

# tarvine_install_library(NAME [TARGET target] [DEPENDS component...]
#                         [INCLUDE_DIRS dir... | NO_HEADERS] [QT])
# Installs one library as component NAME: TARGET (default NAME), the
# headers of INCLUDE_DIRS (default <source>/NAME/include) into include/,
# and records its file and the components its headers and code need.
# NO_HEADERS: a library that other libraries load, with no interface of
# its own for a host. QT: its headers or its host need Qt Widgets.
function(tarvine_install_library name)
  cmake_parse_arguments(L "QT;NO_HEADERS" "TARGET" "DEPENDS;INCLUDE_DIRS" ${ARGN})
  if(NOT L_TARGET)
    set(L_TARGET ${name})
  endif()
  if(NOT TARGET ${L_TARGET})
    return()
  endif()
  if(L_NO_HEADERS)
    set(L_INCLUDE_DIRS "")
  elseif(NOT L_INCLUDE_DIRS)
    set(L_INCLUDE_DIRS ${CMAKE_SOURCE_DIR}/${name}/include)
  endif()
  install(TARGETS ${L_TARGET} LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT host)
  foreach(dir ${L_INCLUDE_DIRS})
    install(DIRECTORY ${dir}/ DESTINATION ${CMAKE_INSTALL_INCLUDEDIR} COMPONENT host
      FILES_MATCHING PATTERN "*.h")
  endforeach()
  get_target_property(output ${L_TARGET} OUTPUT_NAME)
  if(NOT output)
    set(output ${L_TARGET})
  endif()
  set_property(GLOBAL APPEND PROPERTY TARVINE_INSTALLED_COMPONENTS ${name})
  set_property(GLOBAL PROPERTY TARVINE_COMPONENT_${name}_LIB ${output})
  set_property(GLOBAL PROPERTY TARVINE_COMPONENT_${name}_DEPENDS "${L_DEPENDS}")
  set_property(GLOBAL PROPERTY TARVINE_COMPONENT_${name}_QT ${L_QT})
  tarvine_write_pkg_config(${name} ${output} "${L_DEPENDS}" ${L_QT})
endfunction()

# One pkg-config file, relocatable: the prefix is found from the file's own
# folder, so a tree copied elsewhere still works.
function(tarvine_write_pkg_config name output depends qt)
  set(requires "")
  foreach(dep ${depends})
    string(APPEND requires " tarvine-${dep}")
  endforeach()
  if(qt)
    string(APPEND requires " Qt6Widgets")
  endif()
  string(STRIP "${requires}" requires)
  set(file ${CMAKE_BINARY_DIR}/pkgconfig/tarvine-${name}.pc)
  file(WRITE ${file}
    "prefix=\${pcfiledir}/../..\n"
    "libdir=\${prefix}/${CMAKE_INSTALL_LIBDIR}\n"
    "includedir=\${prefix}/${CMAKE_INSTALL_INCLUDEDIR}\n\n"
    "Name: tarvine-${name}\n"
    "Description: ${name}, a library of the tarvine imaging libraries\n"
    "Version: ${PROJECT_VERSION}\n"
    "Requires: ${requires}\n"
    "Libs: -L\${libdir} -Wl,-rpath,\${libdir} -l${output}\n"
    "Cflags: -I\${includedir}\n")
  install(FILES ${file} DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig COMPONENT host)
endfunction()

# tarvine_install_program(TARGET): a program a host uses (the COM
# registration tool), into bin/ beside nothing it needs: it finds the
# libraries in ../lib.
function(tarvine_install_program target)
  if(NOT TARGET ${target})
    return()
  endif()
  set_target_properties(${target} PROPERTIES INSTALL_RPATH "$ORIGIN:$ORIGIN/../${CMAKE_INSTALL_LIBDIR}")
  install(TARGETS ${target} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT host)
endfunction()

# tarvine_install_package(): the CMake package of every component
# installed above. Called once, after the last tarvine_install_library.
function(tarvine_install_package)
  get_property(components GLOBAL PROPERTY TARVINE_INSTALLED_COMPONENTS)
  set(table "")
  foreach(name ${components})
    get_property(lib GLOBAL PROPERTY TARVINE_COMPONENT_${name}_LIB)
    get_property(depends GLOBAL PROPERTY TARVINE_COMPONENT_${name}_DEPENDS)
    get_property(qt GLOBAL PROPERTY TARVINE_COMPONENT_${name}_QT)
    string(APPEND table "set(_tarvine_lib_${name} \"${lib}\")\n")
    string(APPEND table "set(_tarvine_depends_${name} \"${depends}\")\n")
    string(APPEND table "set(_tarvine_qt_${name} \"${qt}\")\n")
  endforeach()
  set(TARVINE_COMPONENT_TABLE "${table}")
  set(TARVINE_COMPONENTS "${components}")
  set(TARVINE_LIBDIR ${CMAKE_INSTALL_LIBDIR})
  set(TARVINE_INCLUDEDIR ${CMAKE_INSTALL_INCLUDEDIR})
  set(dir ${CMAKE_BINARY_DIR}/package)
  configure_file(${CMAKE_SOURCE_DIR}/cmake/tarvineConfig.cmake.in ${dir}/tarvineConfig.cmake
    @ONLY)
  write_basic_package_version_file(${dir}/tarvineConfigVersion.cmake
    VERSION ${PROJECT_VERSION} COMPATIBILITY SameMajorVersion)
  install(FILES ${dir}/tarvineConfig.cmake ${dir}/tarvineConfigVersion.cmake
    DESTINATION ${CMAKE_INSTALL_LIBDIR}/cmake/tarvine COMPONENT host)
endfunction()
