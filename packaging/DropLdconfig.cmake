# Run by cpack after it built the Debian package: takes out the maintainer
# scripts that cpack writes for every library under usr/lib, which only call
# ldconfig. Tesk's own libraries lie in usr/lib/tesk/, off the linker's search
# path, and are found through the run paths of the files that need them, so
# ldconfig has nothing to do for them; the package has no scripts of its own.
foreach(deb IN LISTS CPACK_PACKAGE_FILES)
  set(tree "${CPACK_TOPLEVEL_DIRECTORY}/repack")
  file(REMOVE_RECURSE "${tree}")
  execute_process(COMMAND dpkg-deb --raw-extract "${deb}" "${tree}" COMMAND_ERROR_IS_FATAL ANY)
  foreach(script postinst postrm)
    if(EXISTS "${tree}/DEBIAN/${script}")
      file(STRINGS "${tree}/DEBIAN/${script}" commands REGEX "^[ \t]*[a-z]" )
      list(FILTER commands EXCLUDE REGEX "^[ \t]*(set -e|if |fi|ldconfig)")
      if(commands)
        message(FATAL_ERROR "${script} does more than call ldconfig: ${commands}")
      endif()
      file(REMOVE "${tree}/DEBIAN/${script}")
    endif()
  endforeach()
  execute_process(COMMAND dpkg-deb --root-owner-group --build "${tree}" "${deb}"
                  OUTPUT_QUIET COMMAND_ERROR_IS_FATAL ANY)
  file(REMOVE_RECURSE "${tree}")
endforeach()
