if(ANDROID)
  return() # a phone installs the package Gradle makes (android/)
endif()

# What `cmake --install` puts under the prefix: the game and its tools in bin/, the content in
# share/kamishibai/content (where the game looks for it, relative to its own executable), the menu
# entry, and the icon as SVG and as PNG sizes the picture viewer renders from the game's own art.
include(GNUInstallDirs)

install(TARGETS kamishibai RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
foreach(tool kamishibai-save kamishibai-synth kamishibai-svgview)
  if(TARGET ${tool})
    install(TARGETS ${tool} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  endif()
endforeach()

# The game reads content from ../share/kamishibai/content beside bin/, whatever the prefix, so the
# data directory is fixed here and not left to CMAKE_INSTALL_DATADIR.
install(DIRECTORY content/ DESTINATION share/kamishibai/content
        PATTERN "*.md" EXCLUDE PATTERN "*.sh" EXCLUDE)

install(FILES packaging/kamishibai.desktop DESTINATION share/applications)
set(icon_svg ${PROJECT_SOURCE_DIR}/content/sprites/icon/kamishibai.svg)
install(FILES ${icon_svg} DESTINATION share/icons/hicolor/scalable/apps RENAME kamishibai.svg)

if(TARGET kamishibai-svgview)
  set(icon_pngs)
  foreach(size 16 24 32 48 64 128 256 512)
    set(png ${CMAKE_BINARY_DIR}/icons/${size}/kamishibai.png)
    add_custom_command(OUTPUT ${png}
      COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/icons/${size}
      COMMAND kamishibai-svgview --strict ${icon_svg} ${png} ${size} ${size}
      DEPENDS kamishibai-svgview ${icon_svg}
      COMMENT "Rendering the ${size} px icon" VERBATIM)
    list(APPEND icon_pngs ${png})
    install(FILES ${png} DESTINATION share/icons/hicolor/${size}x${size}/apps)
  endforeach()
  add_custom_target(kami_icons ALL DEPENDS ${icon_pngs})
endif()

# The Debian package: `cpack -G DEB` in a release build tree. Its dependencies are found from the
# libraries the installed programs actually link (dpkg-shlibdeps).
set(CPACK_PACKAGE_NAME kamishibai)
set(CPACK_PACKAGE_VENDOR "kamishibai")
set(CPACK_PACKAGE_CONTACT "kamishibai developers <kamishibai@localhost>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Davodedere Zada, a paper-theatre story and puzzle game")
set(CPACK_PACKAGE_DESCRIPTION "A portrait paper-theatre story and puzzle game, with its save, \
picture and sound tools.")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_INSTALL_DIRECTORY kamishibai)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION games)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Fonts the game picks through fontconfig for its three languages.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "fonts-noto-cjk, fonts-droid-fallback")
set(CPACK_GENERATOR DEB)
include(CPack)
