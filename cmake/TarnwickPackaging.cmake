# A Debian package of the installed files: `cpack -G DEB` in the build folder
# writes tarnwick_VERSION_ARCH.deb. The shared libraries the programs link
# are found by dpkg-shlibdeps; what they load at run time without linking it
# (the window-system and sound plug-ins) is named here.
set(CPACK_PACKAGE_NAME tarnwick)
set(CPACK_PACKAGE_VENDOR Osterlund)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "mail watcher and pre-download spam screen for POP3 mailboxes")
set(CPACK_PACKAGE_DESCRIPTION
    "Tarnwick lives in the notification area, checks POP3 mailboxes on a timer
or on demand and reads only the headers of waiting messages. Each new message
is judged against a friends list, a blacklist, three ordered rule lists and six
built-in tests; spam is deleted on the server or marked with a one-line reason,
and the rest is announced by a desktop notification, a sound or a report
window. tarnwick-cli manages the same mailboxes, rules and settings from a
terminal.")
set(CPACK_STRIP_FILES ON)
set(CPACK_GENERATOR DEB)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
# Whoever builds the package for others names themselves here.
set(TARNWICK_PACKAGE_MAINTAINER "Tarnwick maintainers <tarnwick@localhost>"
    CACHE STRING "Maintainer field of the Debian package")
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${TARNWICK_PACKAGE_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_SECTION mail)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The X11 and Wayland platform plug-ins, and GStreamer's WAV reader for the
# new-mail sound; the certificate authorities that servers' certificates are
# checked against.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "qt6-qpa-plugins, ca-certificates")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "gstreamer1.0-plugins-good, dbus-user-session")
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "network-manager")
include(CPack)
