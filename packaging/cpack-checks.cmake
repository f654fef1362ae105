# Read by cpack before it makes the package (CPACK_PROJECT_CONFIG_FILE). The
# Debian package takes its dependencies from the shared libraries that the
# programs link, found by dpkg-shlibdeps (dpkg-dev) in the executables that
# `file` names; without either tool CPack would make a package with no
# dependencies at all, which installs and then fails to start. So it stops,
# as it does when the guides' HTML pages were not made (pandoc was missing).
if(CPACK_GENERATOR STREQUAL "DEB")
  foreach(tool dpkg-shlibdeps file)
    find_program(tool_path ${tool})
    if(NOT tool_path)
      message(FATAL_ERROR "${tool} is missing: the package's dependencies cannot be computed. "
                          "Install what the package build needs with `tools/setup package`.")
    endif()
    unset(tool_path CACHE)
    unset(tool_path)
  endforeach()
  # The guides' HTML pages are the package's documentation.
  if(NOT CPACK_EXO_GUIDE_PAGES)
    message(FATAL_ERROR "The guides' HTML pages were not made: pandoc is missing. Install what the package build "
                        "needs with `tools/setup package`, then configure and build again.")
  endif()
endif()
