# Run by `cmake --install`: writes the systemd user unit and the XDG autostart
# entry with the paths of the prefix actually installed to (which
# `--prefix` may change after configuration), and installs them. Set by the
# caller: CHORDLET_SOURCE_DIR, CHORDLET_STAGING_DIR, CHORDLET_BINDIR,
# CHORDLET_LIBEXECDIR (relative to the prefix, or absolute), and
# CHORDLET_AUTOSTART_DIR (empty: chosen here).
function(chordlet_installed_path out path)
  if(IS_ABSOLUTE "${path}")
    set(${out} "${path}" PARENT_SCOPE)
  else()
    set(${out} "${CMAKE_INSTALL_PREFIX}/${path}" PARENT_SCOPE)
  endif()
endfunction()

chordlet_installed_path(CMAKE_INSTALL_FULL_BINDIR "${CHORDLET_BINDIR}")
chordlet_installed_path(CMAKE_INSTALL_FULL_LIBEXECDIR "${CHORDLET_LIBEXECDIR}")
configure_file("${CHORDLET_SOURCE_DIR}/dist/chordlet.service.in" "${CHORDLET_STAGING_DIR}/chordlet.service" @ONLY)
configure_file("${CHORDLET_SOURCE_DIR}/dist/chordlet.desktop.in" "${CHORDLET_STAGING_DIR}/chordlet.desktop" @ONLY)

# Sessions look for autostart entries in $XDG_CONFIG_DIRS/autostart, which is
# /etc/xdg unless set: the system's prefixes put the entry there.
set(autostart "${CHORDLET_AUTOSTART_DIR}")
if(autostart STREQUAL "")
  if(CMAKE_INSTALL_PREFIX STREQUAL "/usr" OR CMAKE_INSTALL_PREFIX STREQUAL "/usr/local")
    set(autostart "/etc/xdg/autostart")
  else()
    set(autostart "${CMAKE_INSTALL_PREFIX}/etc/xdg/autostart")
  endif()
endif()
chordlet_installed_path(autostart "${autostart}")

file(INSTALL DESTINATION "${CMAKE_INSTALL_PREFIX}/lib/systemd/user" TYPE FILE
     FILES "${CHORDLET_STAGING_DIR}/chordlet.service")
file(INSTALL DESTINATION "${autostart}" TYPE FILE FILES "${CHORDLET_STAGING_DIR}/chordlet.desktop")
