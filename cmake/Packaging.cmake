# The Debian package (make package): every installed file, with the runtime dependencies that
# dpkg-shlibdeps finds in the binaries.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME lxa-service-tool)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR KALVORENTISK)
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Service tool for LXA professional LCD monitors over RS-232")
# Lines of at most 80 characters, as Debian's tools show them.
set(CPACK_PACKAGE_DESCRIPTION
  "A service technician connects the PC to the monitor's RS-232 port and updates
its firmware from an Intel HEX file by one of three procedures (the monitor
application's download, the older line-oriented loader, or the LPC2000 serial
boot loader), talks to the monitor through a terminal window, sends it files,
and converts bitmaps into the monitor's compressed picture format.
The package also holds the command-line tools lxa-flash (the firmware
downloads from scripts, on many ports at once), lxa-kvc and lxa-charts, and
the monitor emulator lxa-monitor-sim, with which every function can be tried
without hardware. The technician's programs speak German or English, as the
locale says, and have their manual pages in both languages.")
set(CPACK_PACKAGE_CONTACT "LXA service tool maintainers <service-tool@kalvorentisk.example>")
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION electronics)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Loaded at run time, so invisible to dpkg-shlibdeps: the platform plugins that put a window on
# the screen, FreeMono for the terminal's control-byte symbols, the narrow face that stands in for
# the window's Tahoma, and Qt's German translations for its own dialogs.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "qt6-qpa-plugins, fonts-freefont-ttf")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "fonts-dejavu-extra, qt6-translations-l10n")

include(CPack)

# What the package holds, and all that make package and make install build: the programs, their
# manual pages and the changelog, without the tests and benchmarks. Installing (and so CPack) then
# takes what is built instead of building every target first.
set(CMAKE_SKIP_INSTALL_ALL_DEPENDENCY ON)
add_custom_target(lxa_package)
foreach(target lxa-service-tool lxa-flash lxa-kvc lxa-charts lxa-monitor-sim lxa_man_pages
               lxa_changelog)
  if(TARGET ${target})
    add_dependencies(lxa_package ${target})
  endif()
endforeach()
