# A Debian package made by CPack: cpack -G DEB in the build folder.
set(CPACK_PACKAGE_NAME zephlo)
set(CPACK_PACKAGE_VENDOR Brenmoor)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "keyword tagger for JPEG photographs")
set(CPACK_PACKAGE_DESCRIPTION "Zephlo shows every photograph of a folder with its IPTC keywords and adds,
deletes or replaces keywords in many files at once. ExifTool writes the
keywords into the files.")
set(CPACK_PACKAGE_HOMEPAGE_URL "https://www.brenmoor.com/zephlo/")
set(CPACK_GENERATOR DEB)
set(CPACK_STRIP_FILES ON)
# The desktop entry takes the program's path from the prefix the installation runs with, so the
# package is staged as DESTDIR + /usr, not under a prefix of its own.
set(CPACK_SET_DESTDIR ON)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_INSTALL_PREFIX /usr)
set(CMAKE_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)

set(ZEPHLO_PACKAGE_MAINTAINER "Brenmoor <zephlo@brenmoor.com>" CACHE STRING "The Maintainer field of the Debian package")
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${ZEPHLO_PACKAGE_MAINTAINER}")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION graphics)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# The Qt libraries come from the binary's own links; the rest is what it starts or loads:
# ExifTool reads and writes the keywords, the platform plugins open its windows.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "libimage-exiftool-perl, qt6-qpa-plugins")
# The icon and the SVG icon engine; without them the windows merely lack their icon.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "libqt6svg6")
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)

include(CPack)
