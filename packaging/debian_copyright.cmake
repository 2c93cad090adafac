# Writes copyright, the license in Debian's machine-readable format, from
# LICENSE: its notice line names the holders, its text is the license's.
set(license_file ${PROJECT_SOURCE_DIR}/LICENSE)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${license_file})
file(STRINGS ${license_file} license_lines)
set(holders "")
set(text "")
foreach(line IN LISTS license_lines)
  if(line MATCHES "^Copyright \\(c\\) (.*)$")
    set(holders "${CMAKE_MATCH_1}")
  endif()
  if(line STREQUAL "")
    string(APPEND text " .\n")
  else()
    string(APPEND text " ${line}\n")
  endif()
endforeach()
file(WRITE ${CMAKE_CURRENT_BINARY_DIR}/copyright
     "Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/\n"
     "Upstream-Name: Quillmend\n\n"
     "Files: *\n"
     "Copyright: ${holders}\n"
     "License: Expat\n"
     "${text}")
