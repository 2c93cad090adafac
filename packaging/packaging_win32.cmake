# The zip for Windows: the two programs, the README and the license, side by
# side in one folder. The programs go in as built and tested, unstripped.
install(TARGETS vornalt vornalt-cli RUNTIME DESTINATION .)
install(FILES ${PROJECT_SOURCE_DIR}/README.md DESTINATION .)
install(FILES ${PROJECT_SOURCE_DIR}/LICENSE DESTINATION . RENAME LICENSE.txt)

set(CPACK_GENERATOR ZIP)
set(CPACK_PACKAGE_FILE_NAME ${CPACK_PACKAGE_NAME}-${PROJECT_VERSION}-win32)
set(QM_ZIP ${CPACK_PACKAGE_DIRECTORY}/${CPACK_PACKAGE_FILE_NAME}.zip)

# The zip made as tools/package makes it; then its files, and its programs
# under the checks of the programs in this folder (packaging/zip_test.sh and
# the end-to-end job test, run on the program from the zip).
if(QM_TESTS)
  set(QM_ZIP_FOLDER ${CMAKE_BINARY_DIR}/zip-check)
  add_test(NAME package_zip_make
           COMMAND ${CMAKE_CPACK_COMMAND} --config ${CMAKE_BINARY_DIR}/CPackConfig.cmake)
  set_tests_properties(package_zip_make PROPERTIES FIXTURES_SETUP qm_zip TIMEOUT 120)
  add_test(NAME package_zip_test
           COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/zip_test.sh ${QM_ZIP} ${QM_ZIP_FOLDER}
                   ${CMAKE_BINARY_DIR} ${PROJECT_SOURCE_DIR} ${CMAKE_OBJDUMP})
  set_tests_properties(package_zip_test PROPERTIES FIXTURES_REQUIRED qm_zip
                       FIXTURES_SETUP qm_zip_folder TIMEOUT 120)

  get_property(QM_E2E_ENV GLOBAL PROPERTY QM_E2E_ENV)
  list(FILTER QM_E2E_ENV EXCLUDE REGEX "^QM_VORNALT=")
  list(APPEND QM_E2E_ENV QM_VORNALT=${QM_ZIP_FOLDER}/${CPACK_PACKAGE_FILE_NAME}/vornalt.exe)
  add_test(NAME e2e_job_from_zip COMMAND bash ${PROJECT_SOURCE_DIR}/app/e2e/job_test.sh)
  set_tests_properties(e2e_job_from_zip PROPERTIES
    ENVIRONMENT "${QM_E2E_ENV}"
    FIXTURES_REQUIRED "qm_e2e_prefix;qm_zip_folder"
    RESOURCE_LOCK qm_e2e_prefix
    TIMEOUT 180)
endif()
