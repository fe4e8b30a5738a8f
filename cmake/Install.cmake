# What `cmake --install` puts where (GNUInstallDirs, under any prefix):
#   bin/                      chordlet chordlet-keys actprobe ptrwatch prfedit
#   lib/libos2layer.so        the layer (programs find it through their run path)
#   lib/chordlet/             chordlet.so (hook module), chdl_std.so, chdl_od.so:
#                             the installed library folder of the module search
#   lib/chordlet/desktops/    os2desktop-x11.so: the x11 desktop, loaded by the
#                             layer when chosen
#   libexec/chordlet/         chordlet-prepare (first-run set-up of a user's folder)
#   include/chordlet/         chdl/chdl.h and os2/*.h: the plug-in kit's headers
#   lib/cmake/Chordlet/       find_package(Chordlet) with chordlet_add_action_library()
#   lib/systemd/user/         chordlet.service (written at install time)
#   etc/xdg/autostart/        chordlet.desktop (written at install time; for the
#                             prefixes /usr and /usr/local /etc/xdg/autostart,
#                             or CHORDLET_AUTOSTART_DIR)
#   share/man/man1, man5      the manual pages
#   share/doc/chordlet/       README, examples/chordlet.txt, the plug-in example
set(CHORDLET_PLUGIN_DIR ${CMAKE_INSTALL_LIBDIR}/${CHORDLET_PLUGIN_SUBDIR})
set(CHORDLET_LIBEXEC_DIR ${CMAKE_INSTALL_LIBEXECDIR}/chordlet)
set(CHORDLET_CMAKE_DIR ${CMAKE_INSTALL_LIBDIR}/cmake/Chordlet)

# Run paths relative to the installed files, so the prefix can move.
file(RELATIVE_PATH bin_to_lib /${CMAKE_INSTALL_BINDIR} /${CMAKE_INSTALL_LIBDIR})
set_target_properties(chordlet chordlet-keys actprobe ptrwatch prfedit PROPERTIES INSTALL_RPATH "$ORIGIN/${bin_to_lib}")
set_target_properties(chordlet_hook chdl_std chdl_od PROPERTIES INSTALL_RPATH "$ORIGIN/..")
set_target_properties(os2 PROPERTIES INSTALL_RPATH "$ORIGIN")

install(TARGETS chordlet chordlet-keys actprobe ptrwatch prfedit RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(TARGETS os2 LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR})
install(TARGETS chordlet_hook chdl_std chdl_od LIBRARY DESTINATION ${CHORDLET_PLUGIN_DIR})
if(TARGET os2desktop-x11)
  set_target_properties(os2desktop-x11 PROPERTIES INSTALL_RPATH "$ORIGIN/../..")
  install(TARGETS os2desktop-x11 LIBRARY DESTINATION ${CHORDLET_PLUGIN_DIR}/${CHORDLET_DESKTOP_SUBDIR})
endif()

# The plug-in kit: headers (the layer's test-only headers stay behind), the
# CMake package and the resource embedding it shares with this build.
install(DIRECTORY ${PROJECT_SOURCE_DIR}/src/os2/include/os2 DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/chordlet
        PATTERN testing EXCLUDE)
install(FILES ${PROJECT_SOURCE_DIR}/src/chdl/chdl.h DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/chordlet/chdl)
include(CMakePackageConfigHelpers)
configure_package_config_file(${PROJECT_SOURCE_DIR}/cmake/ChordletConfig.cmake.in
  ${CMAKE_BINARY_DIR}/ChordletConfig.cmake INSTALL_DESTINATION ${CHORDLET_CMAKE_DIR}
  PATH_VARS CMAKE_INSTALL_INCLUDEDIR CMAKE_INSTALL_LIBDIR CHORDLET_PLUGIN_DIR)
write_basic_package_version_file(${CMAKE_BINARY_DIR}/ChordletConfigVersion.cmake COMPATIBILITY SameMajorVersion)
install(FILES ${CMAKE_BINARY_DIR}/ChordletConfig.cmake ${CMAKE_BINARY_DIR}/ChordletConfigVersion.cmake
        ${PROJECT_SOURCE_DIR}/cmake/Os2Resources.cmake ${PROJECT_SOURCE_DIR}/cmake/EmbedFile.cmake
        DESTINATION ${CHORDLET_CMAKE_DIR})

# Session start: a systemd user unit, an XDG autostart entry, and the helper
# both use to prepare ~/.config/chordlet on first run.
file(RELATIVE_PATH LIBEXEC_TO_BIN /${CHORDLET_LIBEXEC_DIR} /${CMAKE_INSTALL_BINDIR})
file(RELATIVE_PATH LIBEXEC_TO_DOC /${CHORDLET_LIBEXEC_DIR} /${CMAKE_INSTALL_DOCDIR})
configure_file(${PROJECT_SOURCE_DIR}/dist/chordlet-prepare.in ${CMAKE_BINARY_DIR}/dist/chordlet-prepare @ONLY)
# The unit and the entry name installed paths, so they are written at install
# time, for the prefix given then.
set(CHORDLET_AUTOSTART_DIR "" CACHE PATH
  "Folder of the XDG autostart entry; empty: /etc/xdg/autostart for the prefixes /usr and /usr/local, else <prefix>/etc/xdg/autostart")
install(CODE "
  set(CHORDLET_SOURCE_DIR \"${PROJECT_SOURCE_DIR}\")
  set(CHORDLET_STAGING_DIR \"${CMAKE_BINARY_DIR}/dist/installed\")
  set(CHORDLET_BINDIR \"${CMAKE_INSTALL_BINDIR}\")
  set(CHORDLET_LIBEXECDIR \"${CMAKE_INSTALL_LIBEXECDIR}\")
  set(CHORDLET_AUTOSTART_DIR \"${CHORDLET_AUTOSTART_DIR}\")
  include(\"${PROJECT_SOURCE_DIR}/cmake/InstallSession.cmake\")")
install(PROGRAMS ${CMAKE_BINARY_DIR}/dist/chordlet-prepare DESTINATION ${CHORDLET_LIBEXEC_DIR})

install(FILES ${PROJECT_SOURCE_DIR}/README.md DESTINATION ${CMAKE_INSTALL_DOCDIR})
install(FILES ${PROJECT_SOURCE_DIR}/examples/chordlet.txt DESTINATION ${CMAKE_INSTALL_DOCDIR}/examples)
install(DIRECTORY ${PROJECT_SOURCE_DIR}/examples/plugin DESTINATION ${CMAKE_INSTALL_DOCDIR}/examples)
