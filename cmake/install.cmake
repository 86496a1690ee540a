# Installing: the libraries with their public headers, the programs, a CMake package
# (find_package(Spaltwerk) gives Spaltwerk::<library>, the window library Spaltwerk::vcl_fltk
# too when it was built) and a pkg-config file (spaltwerk.pc).

include(CMakePackageConfigHelpers)

set(SPALTWERK_CMAKE_DIR ${CMAKE_INSTALL_LIBDIR}/cmake/Spaltwerk)
set(SPALTWERK_PKGCONFIG_DIR ${CMAKE_INSTALL_LIBDIR}/pkgconfig)

install(TARGETS ${SPALTWERK_EXPORTED_LIBRARIES} ${SPALTWERK_WINDOW_LIBRARIES} EXPORT SpaltwerkTargets
  ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR}
  LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}
  INCLUDES DESTINATION ${SPALTWERK_INSTALL_INCLUDEDIR})
# The public headers: what an application includes, and what those include. Internal ones
# (event chaining, the file reader, the backend's widgets and its Xlib wall) stay out.
set(SPALTWERK_PUBLIC_HEADERS
  vcl/classes.h vcl/sysutils.h vcl/graphics.h vcl/widgetset.h vcl/forms.h vcl/stdctrls.h
  vcl/dialogs.h vcl/dbgrids.h vcl/text/terminal.h vcl/text/formtext.h
  db/db.h db/dbtables.h db/pgsql.h
  store/fixed_string.h store/records.h store/settings_model.h store/settings_key.h
  store/main_spaltwerk.h
  binding/spaltwerk.h binding/color_spaltwerk.h
  editor/editor.h editor/editor_window.h
  package/register.h)
if(SPALTWERK_WINDOW_LIBRARIES)
  list(APPEND SPALTWERK_PUBLIC_HEADERS vcl_fltk/widgetset.h)  # the window backend's entry point
endif()
foreach(header ${SPALTWERK_PUBLIC_HEADERS})
  get_filename_component(folder ${header} DIRECTORY)
  install(FILES src/${header} DESTINATION ${SPALTWERK_INSTALL_INCLUDEDIR}/${folder})
endforeach()
install(TARGETS ${SPALTWERK_PROGRAMS} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})

# Everything the install puts in place, built by one target: what scripts/demo builds, so
# that `cmake --install` works right after it.
add_custom_target(installable)
add_dependencies(installable ${SPALTWERK_EXPORTED_LIBRARIES} ${SPALTWERK_WINDOW_LIBRARIES} ${SPALTWERK_PROGRAMS})

# A sanitized build's libraries need the sanitizers' run-time libraries wherever they link.
if(SPALTWERK_SANITIZE)
  target_link_options(vcl INTERFACE $<INSTALL_INTERFACE:-fsanitize=address,undefined>)
endif()

# The CMake package.
set(SPALTWERK_FIND_DEPENDENCIES "")
foreach(dependency ${SPALTWERK_PACKAGE_DEPENDENCIES})
  string(APPEND SPALTWERK_FIND_DEPENDENCIES "find_dependency(${dependency})\n")
endforeach()
install(EXPORT SpaltwerkTargets NAMESPACE Spaltwerk:: DESTINATION ${SPALTWERK_CMAKE_DIR})
configure_package_config_file(cmake/SpaltwerkConfig.cmake.in ${CMAKE_BINARY_DIR}/SpaltwerkConfig.cmake
  INSTALL_DESTINATION ${SPALTWERK_CMAKE_DIR})
write_basic_package_version_file(${CMAKE_BINARY_DIR}/SpaltwerkConfigVersion.cmake
  COMPATIBILITY SameMinorVersion)
install(FILES ${CMAKE_BINARY_DIR}/SpaltwerkConfig.cmake ${CMAKE_BINARY_DIR}/SpaltwerkConfigVersion.cmake
  DESTINATION ${SPALTWERK_CMAKE_DIR})

# The pkg-config file: the prefix is found from the file's own place, so a copy installed
# with `cmake --install --prefix P` points into P. Static libraries: users first.
file(RELATIVE_PATH SPALTWERK_PC_TO_PREFIX /prefix/${SPALTWERK_PKGCONFIG_DIR} /prefix)
string(REGEX REPLACE "/$" "" SPALTWERK_PC_TO_PREFIX "${SPALTWERK_PC_TO_PREFIX}")
set(SPALTWERK_PC_LIBS "")
foreach(library ${SPALTWERK_EXPORTED_LIBRARIES})
  get_target_property(type ${library} TYPE)
  if(NOT type STREQUAL "INTERFACE_LIBRARY")
    get_target_property(output ${library} OUTPUT_NAME)
    if(NOT output)
      set(output ${library})
    endif()
    set(SPALTWERK_PC_LIBS "-l${output} ${SPALTWERK_PC_LIBS}")
  endif()
endforeach()
string(STRIP "${SPALTWERK_PC_LIBS}" SPALTWERK_PC_LIBS)
list(JOIN SPALTWERK_PKGCONFIG_REQUIRES ", " SPALTWERK_PC_REQUIRES)
configure_file(cmake/spaltwerk.pc.in ${CMAKE_BINARY_DIR}/spaltwerk.pc @ONLY)
install(FILES ${CMAKE_BINARY_DIR}/spaltwerk.pc DESTINATION ${SPALTWERK_PKGCONFIG_DIR})
