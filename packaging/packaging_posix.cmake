# The Linux installation: both programs, the desktop entry and its icon in the
# hicolor theme, man pages, bash completion and the Debian documents; a
# Debian package of it. The man page and the completion of vornalt-cli are
# made from its own --help at build time, so they always follow its options.
include(GNUInstallDirs)
find_package(Python3 REQUIRED COMPONENTS Interpreter)
find_program(QM_HELP2MAN help2man REQUIRED)
find_program(QM_GZIP gzip REQUIRED)
set(QM_DOC_DIR ${CMAKE_INSTALL_DATADIR}/doc/${CPACK_PACKAGE_NAME})
set(QM_MAINTAINER "The Quillmend authors <quillmend@users.noreply.example.org>")

install(TARGETS vornalt-cli RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
if(TARGET vornalt)
  install(TARGETS vornalt RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  install(FILES vornalt.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
endif()

# The icon in the sizes of the theme, drawn as the Windows icon is.
set(QM_ICON_SIZES 16 32 48 64 128 256)
set(QM_ICON_FILES "")
foreach(size IN LISTS QM_ICON_SIZES)
  set(png ${CMAKE_CURRENT_BINARY_DIR}/icons/${size}/vornalt.png)
  add_custom_command(OUTPUT ${png}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_CURRENT_BINARY_DIR}/icons/${size}
    COMMAND Python3::Interpreter ${PROJECT_SOURCE_DIR}/resources/make_icon.py --png ${size} ${png}
    DEPENDS ${PROJECT_SOURCE_DIR}/resources/make_icon.py
    COMMENT "Drawing the ${size} pixel icon")
  list(APPEND QM_ICON_FILES ${png})
  install(FILES ${png} DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps)
endforeach()

# Man pages, compressed as Debian keeps them (gzip -n: no name or time stored).
set(QM_CLI_MAN ${CMAKE_CURRENT_BINARY_DIR}/vornalt-cli.1)
add_custom_command(OUTPUT ${QM_CLI_MAN}.gz
  COMMAND ${QM_HELP2MAN} --no-info --include ${CMAKE_CURRENT_SOURCE_DIR}/vornalt-cli.h2m
          --output ${QM_CLI_MAN} $<TARGET_FILE:vornalt-cli>
  COMMAND ${QM_GZIP} -9nf ${QM_CLI_MAN}
  DEPENDS vornalt-cli ${CMAKE_CURRENT_SOURCE_DIR}/vornalt-cli.h2m
  COMMENT "Writing the man page of vornalt-cli from its --help")
configure_file(vornalt.1.in vornalt.1 @ONLY)
add_custom_command(OUTPUT vornalt.1.gz
  COMMAND ${QM_GZIP} -9nc vornalt.1 > vornalt.1.gz
  DEPENDS ${CMAKE_CURRENT_BINARY_DIR}/vornalt.1)
install(FILES ${QM_CLI_MAN}.gz ${CMAKE_CURRENT_BINARY_DIR}/vornalt.1.gz
        DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)

set(QM_COMPLETION ${CMAKE_CURRENT_BINARY_DIR}/vornalt-cli.bash)
add_custom_command(OUTPUT ${QM_COMPLETION}
  COMMAND ${CMAKE_COMMAND} -DPROGRAM=$<TARGET_FILE:vornalt-cli>
          -DTEMPLATE=${CMAKE_CURRENT_SOURCE_DIR}/vornalt-cli.bash.in -DOUTPUT=${QM_COMPLETION}
          -P ${CMAKE_CURRENT_SOURCE_DIR}/make_completion.cmake
  DEPENDS vornalt-cli ${CMAKE_CURRENT_SOURCE_DIR}/vornalt-cli.bash.in
          ${CMAKE_CURRENT_SOURCE_DIR}/make_completion.cmake
  COMMENT "Writing the bash completion of vornalt-cli from its --help")
install(FILES ${QM_COMPLETION} DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions
        RENAME vornalt-cli)

# The Debian documents: the license as a machine-readable copyright file, and
# a changelog of this version.
include(${CMAKE_CURRENT_SOURCE_DIR}/debian_copyright.cmake)
string(TIMESTAMP QM_CHANGELOG_DATE "%a, %d %b %Y %H:%M:%S +0000" UTC)
configure_file(changelog.in changelog @ONLY)
add_custom_command(OUTPUT changelog.gz
  COMMAND ${QM_GZIP} -9nc changelog > changelog.gz
  DEPENDS ${CMAKE_CURRENT_BINARY_DIR}/changelog)
install(FILES ${CMAKE_CURRENT_BINARY_DIR}/copyright ${CMAKE_CURRENT_BINARY_DIR}/changelog.gz
        DESTINATION ${QM_DOC_DIR})

add_custom_target(qm_install_files ALL DEPENDS ${QM_ICON_FILES} ${QM_CLI_MAN}.gz vornalt.1.gz
                  ${QM_COMPLETION} changelog.gz)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER ${QM_MAINTAINER})
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_PACKAGE_DESCRIPTION "Quillmend replaces one block of text, which may span lines, by another in
every file of a folder whose name matches a mask, and rewrites a file in
place only when the block occurs in it. It comes as a desktop program,
vornalt, and a command-line tool, vornalt-cli, with a preview of every
change as a patch.")
# The libraries come from dpkg-shlibdeps; Qt's platform plugins, which
# vornalt needs to open a window, are loaded at run time, so no library
# names them.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS qt6-qpa-plugins)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)

# Tests of what is installed: in every native build the completion and the
# man page against --help and the icon against the Windows one; in a build
# without sanitizers (whose programs can go into a package) the package.
add_test(NAME package_completion
         COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/completion_test.sh ${QM_COMPLETION}
                 $<TARGET_FILE:vornalt-cli>)
add_test(NAME package_man_page
         COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/man_test.sh ${QM_CLI_MAN}.gz
                 $<TARGET_FILE:vornalt-cli>)
add_test(NAME package_icon_drawing
         COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/icon_test.sh ${PROJECT_SOURCE_DIR}/resources
                 ${CMAKE_CURRENT_BINARY_DIR}/icons)
if(NOT QM_SANITIZE)
  set(QM_DEB ${CPACK_PACKAGE_DIRECTORY}/${CPACK_PACKAGE_NAME}_${PROJECT_VERSION}_amd64.deb)
  add_test(NAME package_deb_make
           COMMAND ${CMAKE_CPACK_COMMAND} --config ${CMAKE_BINARY_DIR}/CPackConfig.cmake)
  set_tests_properties(package_deb_make PROPERTIES FIXTURES_SETUP qm_deb TIMEOUT 300)
  add_test(NAME package_deb_test COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/deb_test.sh ${QM_DEB})
  set_tests_properties(package_deb_test PROPERTIES FIXTURES_REQUIRED qm_deb TIMEOUT 300)
endif()
