# Installing the game where a desktop looks for it, and the Debian package.
#
#   cmake --install build --prefix DIR     the game, its desktop entry, icons and metainfo
#   cpack --config build/CPackConfig.cmake  a .deb of the same, in the build folder
#
# The program finds its painted art relative to itself (share/ettermark/painted
# beside its bin folder), so the tree works wherever it is put. An SDL3 that
# the distribution does not ship (Debian 12 has none) goes into the package's
# own library folder, lib/ettermark, which the program finds through its run
# path.
include(GNUInstallDirs)

set(KD_VERSION 0.1.0)
set(KD_APP_ID org.brask.EttermarkDeep)
set(KD_PRIVATE_LIBDIR lib/ettermark)

# An SDL3 outside the system's own library folders came from the bootstrap
# (or a hand build): it travels with the game.
get_target_property(KD_SDL3_LIB SDL3::SDL3-shared LOCATION)
get_target_property(KD_SDL3_SONAME SDL3::SDL3-shared IMPORTED_SONAME)
if(NOT KD_SDL3_SONAME)
  get_target_property(KD_SDL3_SONAME SDL3::SDL3-shared IMPORTED_SONAME_RELEASE)
endif()
if(NOT KD_SDL3_SONAME)
  set(KD_SDL3_SONAME libSDL3.so.0)
endif()
set(KD_BUNDLE_SDL3_DEFAULT OFF)
if(KD_SDL3_LIB AND NOT KD_SDL3_LIB MATCHES "^/usr/lib/")
  set(KD_BUNDLE_SDL3_DEFAULT ON)
endif()
option(KD_BUNDLE_SDL3 "Install SDL3 in the game's own library folder" ${KD_BUNDLE_SDL3_DEFAULT})

set_target_properties(ettermark PROPERTIES INSTALL_RPATH "$ORIGIN/../${KD_PRIVATE_LIBDIR}")
install(TARGETS ettermark RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
if(KD_BUNDLE_SDL3)
  install(FILES ${KD_SDL3_LIB} DESTINATION ${KD_PRIVATE_LIBDIR} RENAME ${KD_SDL3_SONAME})
  get_filename_component(KD_SDL3_PREFIX ${KD_SDL3_LIB} DIRECTORY)
  get_filename_component(KD_SDL3_PREFIX ${KD_SDL3_PREFIX} DIRECTORY)
  if(EXISTS ${KD_SDL3_PREFIX}/share/licenses/SDL3/LICENSE.txt)
    install(FILES ${KD_SDL3_PREFIX}/share/licenses/SDL3/LICENSE.txt
            DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/ettermark/SDL3)
  endif()
endif()

# Painted art, when the tree has some, where the program looks for it.
if(EXISTS ${CMAKE_SOURCE_DIR}/art/painted)
  install(DIRECTORY ${CMAKE_SOURCE_DIR}/art/painted/ DESTINATION ${CMAKE_INSTALL_DATADIR}/ettermark/painted)
endif()

set(KD_DATA ${CMAKE_SOURCE_DIR}/data)
install(FILES ${KD_DATA}/${KD_APP_ID}.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${KD_DATA}/${KD_APP_ID}.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
install(FILES ${KD_DATA}/${KD_APP_ID}.svg DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
foreach(size 48 128 256)
  install(FILES ${KD_DATA}/icons/${KD_APP_ID}-${size}.png
          DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps RENAME ${KD_APP_ID}.png)
endforeach()
install(FILES ${CMAKE_SOURCE_DIR}/README.md DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/ettermark)

# The Debian package.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME ettermark)
set(CPACK_PACKAGE_VERSION ${KD_VERSION})
set(CPACK_PACKAGE_VENDOR Brask)
set(CPACK_PACKAGE_CONTACT "Brask <games@brask.org>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "turn-based role-playing game in a valley under a smoking mountain")
set(CPACK_PACKAGE_DESCRIPTION
    "A runner of the Stonefolk wakes on the morning the Heartglass split and crosses a valley of nine maps under a smoking mountain: leading a party, talking to people by keyword, fighting, crafting, resting, singing rites and bartering, to one of two endings.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION games)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS OFF)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS_PRIVATE_DIRS ${CPACK_PACKAGING_INSTALL_PREFIX}/${KD_PRIVATE_LIBDIR})
# The text faces the game looks for, and what SDL3 opens by name at run time
# (dpkg-shlibdeps sees none of these): the X11 and Wayland windows, the key
# map, sound through PulseAudio or ALSA, OpenGL, and pads through udev.
set(KD_DEB_RUNTIME
    "fonts-dejavu-core | fonts-liberation"
    libx11-6 libxext6 libxcursor1 libxi6 libxfixes3 libxrandr2 libxss1 libxkbcommon0
    libwayland-client0 libwayland-cursor0 libwayland-egl1 libdecor-0-0
    libasound2 "libpulse0 | libpipewire-0.3-0"
    libegl1 libgl1 libdrm2 libgbm1 libudev1 libdbus-1-3)
list(JOIN KD_DEB_RUNTIME ", " CPACK_DEBIAN_PACKAGE_DEPENDS)
include(CPack)
