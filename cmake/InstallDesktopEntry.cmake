# Run by `cmake --install` (and by CPack): writes the menu entry with the
# program's path under the prefix being installed to, which is only known
# now. Expects TARNWICK_DESKTOP_TEMPLATE, TARNWICK_DESKTOP_NAME,
# TARNWICK_BINDIR and TARNWICK_DATADIR.
if(IS_ABSOLUTE "${TARNWICK_BINDIR}")
    set(TARNWICK_DESKTOP_EXEC "${TARNWICK_BINDIR}/tarnwick")
else()
    set(TARNWICK_DESKTOP_EXEC "${CMAKE_INSTALL_PREFIX}/${TARNWICK_BINDIR}/tarnwick")
endif()
# An Exec value with these characters would need quoting rules of its own.
if(TARNWICK_DESKTOP_EXEC MATCHES "[ \t\"'\\\\$`%]")
    message(FATAL_ERROR "the install path ${TARNWICK_DESKTOP_EXEC} cannot go into a desktop entry")
endif()
if(IS_ABSOLUTE "${TARNWICK_DATADIR}")
    set(folder "${TARNWICK_DATADIR}/applications")
else()
    set(folder "${CMAKE_INSTALL_PREFIX}/${TARNWICK_DATADIR}/applications")
endif()
set(target "$ENV{DESTDIR}${folder}/${TARNWICK_DESKTOP_NAME}")
message(STATUS "Installing: ${target}")
configure_file("${TARNWICK_DESKTOP_TEMPLATE}" "${target}" @ONLY)
list(APPEND CMAKE_INSTALL_MANIFEST_FILES "${folder}/${TARNWICK_DESKTOP_NAME}")
