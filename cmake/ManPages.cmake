# The manual pages and the bash completion, installed with the programs. vork's page and
# completion come from its command table, by running the built tool; the other two pages
# are written by hand in packaging/. Pages are installed gzipped (-9n: no name, no time
# stamp, so a rebuild gives the same bytes), as Debian wants them.
set(_man ${PROJECT_BINARY_DIR}/man)
set(_pages ${_man}/vork.1.gz ${_man}/Brivella_Utility.1.gz ${_man}/vork-sim.1.gz)
add_custom_command(
    OUTPUT ${_man}/vork.1 ${_man}/vork.1.gz ${_man}/vork.bash-completion
    COMMAND ${CMAKE_COMMAND} -DVORK=$<TARGET_FILE:vork> -DOUT=${_man} -P ${PROJECT_SOURCE_DIR}/cmake/RunVorkDocs.cmake
    DEPENDS vork ${PROJECT_SOURCE_DIR}/cmake/RunVorkDocs.cmake
    COMMENT "Manual page and bash completion of vork from its command table"
    VERBATIM)
foreach(_page Brivella_Utility vork-sim)
    add_custom_command(
        OUTPUT ${_man}/${_page}.1.gz
        COMMAND ${CMAKE_COMMAND} -DIN=${PROJECT_SOURCE_DIR}/packaging/${_page}.1 -DOUT=${_man}/${_page}.1.gz
                -P ${PROJECT_SOURCE_DIR}/cmake/RunVorkDocs.cmake
        DEPENDS ${PROJECT_SOURCE_DIR}/packaging/${_page}.1 ${PROJECT_SOURCE_DIR}/cmake/RunVorkDocs.cmake
        VERBATIM)
endforeach()
add_custom_target(vork_docs ALL DEPENDS ${_pages} ${_man}/vork.bash-completion)

install(FILES ${_pages} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES ${_man}/vork.bash-completion DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions
        RENAME vork)
