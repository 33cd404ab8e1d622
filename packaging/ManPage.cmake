# dvr_install_man_page(<page> <component>)
# Installs a manual page written in man(7), named <name>.<section>, gzipped as
# Debian wants it (no name or time in the header, best compression) into
# man<section> of the component's package. <page> is relative to the calling
# CMakeLists.txt.
function(dvr_install_man_page page component)
  get_filename_component(source "${page}" ABSOLUTE)
  get_filename_component(name "${source}" NAME)
  if(NOT name MATCHES "\\.([1-9])$")
    message(FATAL_ERROR "dvr_install_man_page: ${page} is not named NAME.SECTION")
  endif()
  set(section ${CMAKE_MATCH_1})
  set(copy ${CMAKE_CURRENT_BINARY_DIR}/man/${name})
  add_custom_command(OUTPUT ${copy}.gz
                     COMMAND ${CMAKE_COMMAND} -E copy ${source} ${copy}
                     COMMAND gzip -9nf ${copy}
                     DEPENDS ${source}
                     COMMENT "Compressing manual page ${name}"
                     VERBATIM)
  add_custom_target(man_${name} ALL DEPENDS ${copy}.gz)
  install(FILES ${copy}.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man${section} COMPONENT ${component})
endfunction()
