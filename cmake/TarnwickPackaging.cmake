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
# Whoever builds the package for others names themselves here; the default
# is a well-formed address in the reserved .invalid domain, so that nobody
# mails it by mistake.
set(TARNWICK_PACKAGE_MAINTAINER "Tarnwick maintainers <maintainers@tarnwick.invalid>"
    CACHE STRING "Maintainer field of the Debian package")
# Build folders configured before carry the old default, which lintian refuses.
if(TARNWICK_PACKAGE_MAINTAINER STREQUAL "Tarnwick maintainers <tarnwick@localhost>")
    set_property(CACHE TARNWICK_PACKAGE_MAINTAINER PROPERTY VALUE
                 "Tarnwick maintainers <maintainers@tarnwick.invalid>")
endif()
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${TARNWICK_PACKAGE_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_SECTION mail)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Loaded at run time, so dpkg-shlibdeps cannot see them: the Wayland platform
# plug-in (X11's is in libqt6gui6); GStreamer's playbin, without which the
# media backend cannot play any sound; the certificate authorities that
# servers' certificates are checked against. GStreamer's WAV reader, the
# help and log openers and the session bus are wanted but not needed: without
# them the sound falls back to the desktop's beep, and the manual and log stay
# unopened.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "qt6-wayland, gstreamer1.0-plugins-base, ca-certificates")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "xdg-utils, gstreamer1.0-plugins-good, dbus-user-session")
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "network-manager")

# The times in the archive are those of the last commit unless the packager
# gives SOURCE_DATE_EPOCH, so that two builds of one commit give the same
# bytes. The value is read when cpack runs (CPackProjectConfig.cmake).
find_package(Git QUIET)
set(TARNWICK_GIT_EXECUTABLE "${GIT_EXECUTABLE}")
configure_file(${PROJECT_SOURCE_DIR}/cmake/CPackProjectConfig.cmake.in
               ${PROJECT_BINARY_DIR}/CPackProjectConfig.cmake @ONLY)
set(CPACK_PROJECT_CONFIG_FILE ${PROJECT_BINARY_DIR}/CPackProjectConfig.cmake)
include(CPack)
