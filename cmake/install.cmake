# What `cmake --install` and the Debian package install: the program, its
# manual page, its completion files where the shells look for them without
# help from the user, and the licence and changelog.
include(GNUInstallDirs)

# The release the manual describes: the newest heading of CHANGELOG.md,
# "## <version> (<YYYY-MM-DD>)". tamrosk_man refuses a version other than
# the program's own.
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${PROJECT_SOURCE_DIR}/CHANGELOG.md")
file(STRINGS "${PROJECT_SOURCE_DIR}/CHANGELOG.md" releases REGEX "^## ")
list(GET releases 0 newest)
if(NOT newest MATCHES "^## ([0-9][^ ]*) \\(([0-9][0-9][0-9][0-9]-[0-9][0-9]-[0-9][0-9])\\)$")
  message(FATAL_ERROR "CHANGELOG.md: the newest release must be headed \"## <version> (<YYYY-MM-DD>)\", not \"${newest}\"")
endif()
set(TAMROSK_RELEASE_VERSION "${CMAKE_MATCH_1}")
set(TAMROSK_RELEASE_DATE "${CMAKE_MATCH_2}")

add_executable(tamrosk_man src/man_main.cpp)
target_link_libraries(tamrosk_man PRIVATE tamrosk_cmd)

set(data "${CMAKE_BINARY_DIR}/share")
set(outputs)
# tamrosk_data_file(OUT PROGRAM ARGS...): OUT made from what PROGRAM prints.
function(tamrosk_data_file out program)
  string(JOIN "|" args ${ARGN})
  get_filename_component(dir "${out}" DIRECTORY)
  add_custom_command(
    OUTPUT "${out}"
    COMMAND ${CMAKE_COMMAND} -E make_directory "${dir}"
    COMMAND ${CMAKE_COMMAND} "-DPROGRAM=$<TARGET_FILE:${program}>" "-DARGS=${args}" "-DOUT=${out}"
            -P "${PROJECT_SOURCE_DIR}/cmake/run_to_file.cmake"
    DEPENDS ${program} "${PROJECT_SOURCE_DIR}/cmake/run_to_file.cmake"
    VERBATIM)
  set(outputs ${outputs} "${out}" PARENT_SCOPE)
endfunction()

tamrosk_data_file("${data}/man/man1/tamrosk.1" tamrosk_man "${TAMROSK_RELEASE_VERSION}" "${TAMROSK_RELEASE_DATE}")
tamrosk_data_file("${data}/bash-completion/completions/tamrosk" tamrosk completion bash)
tamrosk_data_file("${data}/zsh/vendor-completions/_tamrosk" tamrosk completion zsh)
tamrosk_data_file("${data}/fish/vendor_completions.d/tamrosk.fish" tamrosk completion fish)
add_custom_target(tamrosk_data ALL DEPENDS ${outputs})

install(TARGETS tamrosk RUNTIME DESTINATION "${CMAKE_INSTALL_BINDIR}")
install(FILES "${data}/man/man1/tamrosk.1" DESTINATION "${CMAKE_INSTALL_MANDIR}/man1")
install(FILES "${data}/bash-completion/completions/tamrosk"
        DESTINATION "${CMAKE_INSTALL_DATADIR}/bash-completion/completions")
install(FILES "${data}/zsh/vendor-completions/_tamrosk" DESTINATION "${CMAKE_INSTALL_DATADIR}/zsh/vendor-completions")
install(FILES "${data}/fish/vendor_completions.d/tamrosk.fish"
        DESTINATION "${CMAKE_INSTALL_DATADIR}/fish/vendor_completions.d")
if(TAMROSK_INSTALL_DOCS)
  install(FILES LICENSE CHANGELOG.md DESTINATION "${CMAKE_INSTALL_DOCDIR}")
endif()
