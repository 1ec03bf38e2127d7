# Installs the program's own libraries and modules (the files of the CD
# definition file's section "APP PATH" after the program, which is
# installed as a target) from the build's program folder into bin.
get_filename_component(program_folder "${SLIDEBANK_CD_DEFINITION}" DIRECTORY)
file(STRINGS "${SLIDEBANK_CD_DEFINITION}" lines)
set(section)
foreach(line IN LISTS lines)
  string(STRIP "${line}" line)
  if(line MATCHES "^\\[(.*)\\]$")
    set(section "${CMAKE_MATCH_1}")
  elseif(section STREQUAL "APP PATH" AND line MATCHES "^Item([0-9]+)=(.+)$")
    if(NOT CMAKE_MATCH_1 EQUAL 0)
      file(INSTALL "${program_folder}/${CMAKE_MATCH_2}" DESTINATION "${CMAKE_INSTALL_PREFIX}/bin")
    endif()
  endif()
endforeach()
