# Run by cpack after it made the packages. CPack gives a package that holds a
# library in the loader's folders postinst and postrm scripts of its own that
# call ldconfig, and has no setting to leave them out; the library's package
# renews the loader's cache through dpkg's trigger instead
# (debian/dvrconfig/triggers), so the scripts are taken out again.
foreach(deb IN LISTS CPACK_PACKAGE_FILES)
  get_filename_component(name "${deb}" NAME)
  if(NOT name MATCHES "^dvrconfig_")
    continue()
  endif()
  set(tree "${CPACK_TOPLEVEL_DIRECTORY}/without-ldconfig")
  file(REMOVE_RECURSE "${tree}")
  execute_process(COMMAND dpkg-deb --raw-extract "${deb}" "${tree}" COMMAND_ERROR_IS_FATAL ANY)
  foreach(script postinst postrm)
    file(STRINGS "${tree}/DEBIAN/${script}" lines)
    # Only CPack's own script goes: one that does anything besides ldconfig stays.
    list(FILTER lines EXCLUDE REGEX "^(#!/bin/sh|set -e|if \\[ \"\\$1\" = \"(configure|remove)\" \\]; then|\tldconfig|fi|)$")
    if(lines)
      message(FATAL_ERROR "${name}: ${script} does more than call ldconfig: ${lines}")
    endif()
    file(REMOVE "${tree}/DEBIAN/${script}")
  endforeach()
  execute_process(COMMAND dpkg-deb --root-owner-group -Zgzip --build "${tree}" "${deb}"
                  OUTPUT_QUIET COMMAND_ERROR_IS_FATAL ANY)
  file(REMOVE_RECURSE "${tree}")
endforeach()
