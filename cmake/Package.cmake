# The Debian package: `cpack -G DEB` in a build configured with -DCMAKE_INSTALL_PREFIX=/usr
# (scripts/package does it all). CPack rather than a debian/ folder: the install rules are already
# the whole of what the package holds, and cpack builds it from any checkout without a Debian
# source-package round trip; dpkg-shlibdeps still works out the linked libraries.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME qinglan)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "The Qinglan developers")
set(CPACK_PACKAGE_CONTACT "The Qinglan developers <qinglan@users.noreply.github.com>")
set(CPACK_PACKAGING_INSTALL_PREFIX ${CMAKE_INSTALL_PREFIX})
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION net)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE https://github.com/qinglan/qinglan)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "daily sign-in and task rewards for 4399 community members")
# The synopsis is the summary above; this is the long description under it.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "Qinglan (青岚助手) logs a member of the 4399 mini-game community site in,
answering a captcha picture when the site asks for one, and then does the
daily sign-in and claims the reward points of the site's task centre, by
sending the requests the site's own pages send, with paced pauses.
.
The package holds the window (qinglan, in the menu as 青岚助手), qinglan-cli
for the same work without a window (with systemd user units for a daily
run), and qinglan-practice-site, a local stand-in of the site for trying
it offline.")
# The linked libraries come from dpkg-shlibdeps. What the scanner cannot see is named here: libcurl,
# which the program opens at run time (libcurl.so.4); Qt's SQLite driver for the history and its SVG
# icon engine for the window's icon, both plugins; and a font with the Chinese captions, in the order
# the window asks for them (src/app/appearance.cpp).
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS
    "libcurl4, libqt6sql6-sqlite, libqt6svg6, fonts-wqy-microhei | fonts-noto-cjk | fonts-droid-fallback")
# QtKeychain opens libsecret at run time to reach the desktop's keyring (the Secret Service) for the
# password key; without it the key stays in its file, so it is recommended, not required.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "libsecret-1-0")
include(CPack)
