# SPDX-License-Identifier: GPL-3.0-or-later
# The Debian package, built by cpack; scripts/package.sh makes it in one command.
set(BREVIN_PACKAGE_MAINTAINER "brevin maintainers <maintainers@brevin.invalid>"
    CACHE STRING "The package's maintainer, a name and an e-mail address")

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME brevin)
set(CPACK_PACKAGE_VENDOR "the brevin authors")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
    "copy the ROM of a TI-92 calculator over a serial link cable")
set(CPACK_PACKAGE_DESCRIPTION
    "brevin copies the ROM of a TI-92 graphing calculator into an image file over a
serial link cable. The calculator runs the program kelvane and sends the ROM in
small blocks; brevin checks each one, keeps it in a work file beside the target
and writes the image (1 MB for ROM v1.x, 2 MB for v2.x) only once it is whole.

The package holds two programs: brevin, a small window with a progress window,
and brevin-cli, which does the same on a terminal or over SSH and can turn a
kept work file into the image.")
set(CPACK_RESOURCE_FILE_LICENSE ${CMAKE_CURRENT_SOURCE_DIR}/LICENSE)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER ${BREVIN_PACKAGE_MAINTAINER})
set(CPACK_DEBIAN_PACKAGE_SECTION electronics)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# What the shared libraries do not name: Qt's Wayland platform (without it the window
# cannot open in a Wayland-only session) and Qt's own translations (the file dialog and
# the message boxes' buttons in the user's language). Recommended, not required: the
# package also holds brevin-cli, which runs on machines with no desktop at all, and apt
# installs recommendations by default.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "qt6-wayland, qt6-translations-l10n")
set(CPACK_DEBIAN_COMPRESSION_TYPE xz)

include(CPack)

# Installs a program into bin. A stripped install (cpack, cmake --install --strip) also
# drops the .comment and .note sections, as Debian's dh_strip does.
function(brevin_install_program target)
    install(TARGETS ${target})
    set(file "\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}/$<TARGET_FILE_NAME:${target}>")
    install(CODE "if(CMAKE_INSTALL_DO_STRIP)
        execute_process(COMMAND \"${CMAKE_STRIP}\" --remove-section=.comment
                        --remove-section=.note \"${file}\" COMMAND_ERROR_IS_FATAL ANY)
    endif()")
endfunction()
