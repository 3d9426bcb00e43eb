# The Debian packages: `cpack -G DEB` in a build configured with -DCMAKE_INSTALL_PREFIX=/usr
# (scripts/package does it all, from the package preset). CPack rather than a debian/ folder: the
# install rules are already the whole of what the packages hold, and cpack builds them from any
# checkout without a Debian source-package round trip; dpkg-shlibdeps still works out the linked
# libraries.
#
# One package per install component:
#   qinglan-cli  (cli)     qinglan-cli, qinglan-practice-site, the systemd user units, their manual
#                          pages: everything that runs without a display, with no Qt Gui or X library
#   qinglan      (window)  the window program, its desktop entry, icons, AppStream metainfo and
#                          manual page; it depends on qinglan-cli of the very same version
# A build with QINGLAN_GUI=OFF has the cli component alone and makes qinglan-cli alone.
set(CPACK_GENERATOR DEB)
set(CPACK_DEB_COMPONENT_INSTALL ON)
if(QINGLAN_GUI)
  set(CPACK_COMPONENTS_ALL cli window)
else()
  set(CPACK_COMPONENTS_ALL cli)
endif()
set(CPACK_PACKAGE_NAME qinglan)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "The Qinglan developers")
set(CPACK_PACKAGE_CONTACT "The Qinglan developers <qinglan@users.noreply.github.com>")
set(CPACK_PACKAGING_INSTALL_PREFIX ${CMAKE_INSTALL_PREFIX})
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SOURCE qinglan)
set(CPACK_DEBIAN_PACKAGE_SECTION net)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE ${PROJECT_HOMEPAGE_URL})
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
# The linked libraries of each package come from dpkg-shlibdeps; what the scanner cannot see is named
# per package below.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# CPACK_PACKAGE_DESCRIPTION_SUMMARY stays unset: CPack would put that one synopsis on both packages.
# Each description's first line is its package's synopsis, the rest its long description.

set(CPACK_DEBIAN_CLI_PACKAGE_NAME qinglan-cli)
set(CPACK_DEBIAN_CLI_DESCRIPTION "daily 4399 community sign-in and task rewards, without a window
Qinglan (青岚助手) logs a member of the 4399 mini-game community site in and
then does the daily sign-in and claims the reward points of the site's task
centre, by sending the requests the site's own pages send, with paced pauses.
.
This package holds qinglan-cli, which does that work for every saved account
without a window or a display, with systemd user units for a daily run, and
qinglan-practice-site, a local stand-in of the site for trying it offline.
The window is in the package qinglan.")
# libcurl, which the programs open at run time (libcurl.so.4), and Qt's SQLite driver for the
# history, a plugin.
set(CPACK_DEBIAN_CLI_PACKAGE_DEPENDS "libcurl4, libqt6sql6-sqlite")
# QtKeychain opens libsecret at run time to reach the desktop's keyring (the Secret Service) for the
# password key; without it the key stays in its file, so it is recommended, not required. Likewise
# Qt's own translations, so that the help under a Chinese locale reads in Chinese throughout.
set(CPACK_DEBIAN_CLI_PACKAGE_RECOMMENDS "libsecret-1-0, qt6-translations-l10n")

set(CPACK_DEBIAN_WINDOW_PACKAGE_NAME qinglan)
set(CPACK_DEBIAN_WINDOW_DESCRIPTION "daily sign-in and task rewards for 4399 community members
Qinglan (青岚助手) logs a member of the 4399 mini-game community site in,
answering a captcha picture when the site asks for one, and then does the
daily sign-in and claims the reward points of the site's task centre, by
sending the requests the site's own pages send, with paced pauses.
.
This package holds the window (qinglan, in the menu as 青岚助手). qinglan-cli,
for the same work without a window, and the practice site come with the
package qinglan-cli, which it depends on.")
# qinglan-cli of this very version (CPack writes "qinglan-cli (= VERSION)"), which brings libcurl and
# the SQLite driver the window uses too; Qt's SVG icon engine for the window's icon, a plugin; and a
# font with the Chinese captions, in the order the window asks for them (src/app/appearance.cpp).
set(CPACK_DEBIAN_ENABLE_COMPONENT_DEPENDS ON)
set(CPACK_COMPONENT_WINDOW_DEPENDS cli)
set(CPACK_DEBIAN_WINDOW_PACKAGE_DEPENDS "libqt6svg6, fonts-wqy-microhei | fonts-noto-cjk | fonts-droid-fallback")
set(CPACK_DEBIAN_WINDOW_PACKAGE_RECOMMENDS "libsecret-1-0, qt6-translations-l10n")
include(CPack)
