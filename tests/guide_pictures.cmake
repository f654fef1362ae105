# The pictures of the teachers' guide (doc/images/*.svg) must be the programs'
# screens as they are: exo-captures makes them again into a temporary folder,
# and every picture that differs, is missing or is no longer made is named,
# as is a picture that no guide shows or a link to one not made.
#   cmake -DTOOL=exo-captures -DDEFAULTS=classe-defaults -DIMAGES=doc/images
#         -DGUIDES=doc/guide-enseignant.md:doc/guide-technicien.md -DOUT=folder -P guide_pictures.cmake
cmake_minimum_required(VERSION 3.25)
file(REMOVE_RECURSE "${OUT}")
execute_process(COMMAND "${TOOL}" "${DEFAULTS}" "${OUT}" RESULT_VARIABLE status OUTPUT_VARIABLE output
                ERROR_VARIABLE errors)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "exo-captures failed (${status}):\n${errors}")
endif()
file(GLOB made RELATIVE "${OUT}" "${OUT}/*.svg")
file(GLOB committed RELATIVE "${IMAGES}" "${IMAGES}/*.svg")
set(faults "")
foreach(name IN LISTS made)
  if(NOT EXISTS "${IMAGES}/${name}")
    string(APPEND faults "  doc/images/${name}: not committed\n")
  else()
    execute_process(COMMAND "${CMAKE_COMMAND}" -E compare_files "${OUT}/${name}" "${IMAGES}/${name}"
                    RESULT_VARIABLE differs)
    if(NOT differs EQUAL 0)
      string(APPEND faults "  doc/images/${name}: no longer what the program shows (made now: ${OUT}/${name})\n")
    endif()
  endif()
endforeach()
foreach(name IN LISTS committed)
  if(NOT name IN_LIST made)
    string(APPEND faults "  doc/images/${name}: exo-captures no longer makes it\n")
  endif()
endforeach()
# The guides show every picture, and link none that is not made.
set(linked "")
string(REPLACE ":" ";" guides "${GUIDES}")
foreach(guide IN LISTS guides)
  file(READ "${guide}" text)
  get_filename_component(guide_name "${guide}" NAME)
  string(REGEX MATCHALL "images/[A-Za-z0-9_-]+[.]svg" links "${text}")
  foreach(link IN LISTS links)
    string(REPLACE "images/" "" name "${link}")
    if(NOT name IN_LIST made)
      string(APPEND faults "  doc/${guide_name} links ${link}, which exo-captures does not make\n")
    endif()
  endforeach()
  list(APPEND linked ${links})
endforeach()
foreach(name IN LISTS made)
  if(NOT "images/${name}" IN_LIST linked)
    string(APPEND faults "  doc/images/${name}: shown in no guide\n")
  endif()
endforeach()
if(faults)
  message(FATAL_ERROR "The guide's pictures do not match the programs' screens:\n${faults}"
          "Look at the new pictures, then make them again from the top of the repository with\n"
          "  build/bin/exo-captures build/classe-defaults doc/images\n"
          "and check that the guides still tell what they show.")
endif()
