# What `cmake --install` puts under the prefix, and the Debian package CPack
# makes of it (tools/package.sh).
#
#   <prefix>/lib/vxoffline/   the program folder: the program, its helper,
#                             the skin, the plug-ins, and the templates of
#                             the empty database and the settings that each
#                             user's data folder starts from
#   <prefix>/bin/vxoffline    a link to the program
#   <prefix>/share/...        desktop entry, icons, AppStream metainfo,
#                             manual pages, and the package's copyright,
#                             changelog and lintian overrides
#                             (resources/debian)
#
# The installed program folder is marked as installed: the program keeps
# every user's data in the user's own folder (platform/Paths.h), even where
# the user could write here.

set(VX_INSTALL_DIR lib/vxoffline)
set(VX_APP_ID org.vxoffline.VxOffline)

# The empty database the program ships, made from the schema and seed; never
# the program folder's own database, which holds what was typed into it.
set(VX_SHIPPED_DB ${CMAKE_BINARY_DIR}/shipped/data.vdb)
add_custom_command(OUTPUT ${VX_SHIPPED_DB}
  COMMAND ${CMAKE_COMMAND} -E rm -f ${VX_SHIPPED_DB}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/shipped
  COMMAND ${CMAKE_COMMAND} -E env ASAN_OPTIONS=detect_leaks=0
          $<TARGET_FILE:vx_makedb> ${CMAKE_SOURCE_DIR}/resources/db/schema.sql
          ${CMAKE_SOURCE_DIR}/resources/db/seed.sql ${VX_SHIPPED_DB}
  DEPENDS vx_makedb ${CMAKE_SOURCE_DIR}/resources/db/schema.sql ${CMAKE_SOURCE_DIR}/resources/db/seed.sql
  COMMENT "Making the shipped empty database")

# The program's icon in the sizes of the hicolor theme, painted at build by
# the drawing the program's windows show.
add_executable(vx_makeicons tools/makeicons.cpp src/platform/ProgramIcon.cpp)
set_target_properties(vx_makeicons PROPERTIES AUTOMOC OFF)
target_include_directories(vx_makeicons PRIVATE ${CMAKE_SOURCE_DIR}/src)
target_link_libraries(vx_makeicons PRIVATE Qt6::Gui)
set(VX_ICONS_DIR ${CMAKE_BINARY_DIR}/icons)
set(VX_ICON_SIZES 16 22 24 32 48 64 128 256)
set(VX_ICON_FILES)
foreach(size ${VX_ICON_SIZES})
  list(APPEND VX_ICON_FILES ${VX_ICONS_DIR}/${size}x${size}/apps/${VX_APP_ID}.png)
endforeach()
add_custom_command(OUTPUT ${VX_ICON_FILES}
  COMMAND ${CMAKE_COMMAND} -E env ASAN_OPTIONS=detect_leaks=0 QT_QPA_PLATFORM=offscreen
          $<TARGET_FILE:vx_makeicons> ${VX_ICONS_DIR} ${VX_APP_ID}
  DEPENDS vx_makeicons
  COMMENT "Painting the program's icons")

configure_file(resources/desktop/${VX_APP_ID}.metainfo.xml.in ${CMAKE_BINARY_DIR}/desktop/${VX_APP_ID}.metainfo.xml @ONLY)
file(WRITE ${CMAKE_BINARY_DIR}/desktop/installed-mark
  "This program folder is installed: each user's data lives in the user's own folder.\n")
file(MAKE_DIRECTORY ${CMAKE_BINARY_DIR}/desktop/bin)
file(CREATE_LINK ../${VX_INSTALL_DIR}/VxOffline ${CMAKE_BINARY_DIR}/desktop/bin/vxoffline SYMBOLIC)

add_custom_target(vx_install_files ALL DEPENDS ${VX_SHIPPED_DB} ${VX_ICON_FILES})

install(TARGETS VxOffline VxPluginInfo RUNTIME DESTINATION ${VX_INSTALL_DIR})
install(DIRECTORY ${CMAKE_SOURCE_DIR}/resources/Skins DESTINATION ${VX_INSTALL_DIR})
install(FILES ${VX_SHIPPED_DB} DESTINATION ${VX_INSTALL_DIR}/db)
install(FILES ${CMAKE_SOURCE_DIR}/resources/VxOffline.ini DESTINATION ${VX_INSTALL_DIR})
install(FILES ${CMAKE_BINARY_DIR}/desktop/installed-mark DESTINATION ${VX_INSTALL_DIR} RENAME .installed)
# The plug-in folder, with every plug-in the program ships
# (plugins/CMakeLists.txt), none of the tests'. Installed as targets, so that
# they are stripped with the program; not executable, as Debian wants of
# shared objects.
install(DIRECTORY DESTINATION ${VX_INSTALL_DIR}/Plug-ins)
get_property(VX_PROGRAM_PLUGIN_TARGETS GLOBAL PROPERTY VX_PROGRAM_PLUGIN_TARGETS)
install(TARGETS ${VX_PROGRAM_PLUGIN_TARGETS} LIBRARY DESTINATION ${VX_INSTALL_DIR}/Plug-ins
  PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
# Stripped, the program, its helper and the plug-ins keep no ".comment"
# section either (the names and versions of the compiler and the linker that
# made them): nothing reads it, and a strip leaves it.
set(VX_INSTALLED_BINARIES ${VX_INSTALL_DIR}/VxOffline ${VX_INSTALL_DIR}/VxPluginInfo)
foreach(plugin ${VX_PROGRAM_PLUGIN_TARGETS})
  list(APPEND VX_INSTALLED_BINARIES ${VX_INSTALL_DIR}/Plug-ins/$<TARGET_FILE_NAME:${plugin}>)
endforeach()
install(CODE "
  if(CMAKE_INSTALL_DO_STRIP)
    foreach(binary ${VX_INSTALLED_BINARIES})
      execute_process(COMMAND \"${CMAKE_OBJCOPY}\" --remove-section .comment
        \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/\${binary}\" RESULT_VARIABLE rc)
      if(NOT rc EQUAL 0)
        message(FATAL_ERROR \"\${binary}: objcopy could not remove its .comment section\")
      endif()
    endforeach()
  endif()")
install(FILES ${CMAKE_BINARY_DIR}/desktop/bin/vxoffline DESTINATION bin)
install(FILES resources/desktop/${VX_APP_ID}.desktop DESTINATION share/applications)
install(FILES ${CMAKE_BINARY_DIR}/desktop/${VX_APP_ID}.metainfo.xml DESTINATION share/metainfo)
install(DIRECTORY ${VX_ICONS_DIR}/ DESTINATION share/icons/hicolor)

# What Debian asks of every package beside the program: the copyright in the
# machine-readable format, the package's changelog and the manual pages
# (English, and Russian as the program speaks) compressed as "gzip -9n" makes
# them (no name, no time: the same bytes at every build), and lintian's
# overrides with their reasons.
# The package's version is the program's with a Debian revision; the
# changelog's latest entry must name that version.
set(VX_DEBIAN_REVISION 1)
set(VX_DEBIAN_VERSION ${PROJECT_VERSION}-${VX_DEBIAN_REVISION})
set(VX_DEBIAN_DIR ${CMAKE_SOURCE_DIR}/resources/debian)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${VX_DEBIAN_DIR}/changelog)
file(STRINGS ${VX_DEBIAN_DIR}/changelog VX_CHANGELOG_TOP LIMIT_COUNT 1)
if(NOT VX_CHANGELOG_TOP MATCHES "^vxoffline \\(${VX_DEBIAN_VERSION}\\) ")
  message(FATAL_ERROR "resources/debian/changelog: the latest entry is \"${VX_CHANGELOG_TOP}\", "
    "not one of version ${VX_DEBIAN_VERSION}: add an entry for it")
endif()
find_program(VX_GZIP gzip REQUIRED)
set(VX_DEBIAN_GZ)
# vx_debian_gzip(<file in resources/debian> <folder in the build> <name>):
# <folder>/<name>.gz, made at build.
function(vx_debian_gzip source folder name)
  set(out ${CMAKE_BINARY_DIR}/debian/${folder}/${name})
  add_custom_command(OUTPUT ${out}.gz
    COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/debian/${folder}
    COMMAND ${CMAKE_COMMAND} -E copy ${VX_DEBIAN_DIR}/${source} ${out}
    COMMAND ${VX_GZIP} -9nf ${out}
    DEPENDS ${VX_DEBIAN_DIR}/${source}
    COMMENT "Compressing ${folder}/${name}")
  set(VX_DEBIAN_GZ ${VX_DEBIAN_GZ} ${out}.gz PARENT_SCOPE)
endfunction()
vx_debian_gzip(changelog doc changelog.Debian)
vx_debian_gzip(vxoffline.1 man1 vxoffline.1)
vx_debian_gzip(vxoffline.ru.1 ru/man1 vxoffline.1)
add_custom_target(vx_debian_files ALL DEPENDS ${VX_DEBIAN_GZ})
install(FILES ${VX_DEBIAN_DIR}/copyright ${CMAKE_BINARY_DIR}/debian/doc/changelog.Debian.gz
  DESTINATION share/doc/vxoffline)
install(FILES ${CMAKE_BINARY_DIR}/debian/man1/vxoffline.1.gz DESTINATION share/man/man1)
install(FILES ${CMAKE_BINARY_DIR}/debian/ru/man1/vxoffline.1.gz DESTINATION share/man/ru/man1)
install(FILES ${VX_DEBIAN_DIR}/lintian-overrides DESTINATION share/lintian/overrides RENAME vxoffline)

# The Debian package of a library file, for the Depends of those the program
# opens only when it first needs them: the package tools see no link to them.
function(vx_debian_package_of library out)
  get_target_property(location ${library} LOCATION)
  file(REAL_PATH "${location}" real)
  set(${out} "" PARENT_SCOPE)
  find_program(VX_DPKG_QUERY dpkg-query)
  if(NOT VX_DPKG_QUERY)
    return()
  endif()
  execute_process(COMMAND ${VX_DPKG_QUERY} -S "${real}" OUTPUT_VARIABLE owner RESULT_VARIABLE rc ERROR_QUIET)
  if(rc EQUAL 0 AND owner MATCHES "^([^:, ]+)")
    set(${out} "${CMAKE_MATCH_1}" PARENT_SCOPE)
  endif()
endfunction()
vx_debian_package_of(CURL::libcurl VX_CURL_PACKAGE)
vx_debian_package_of(LibXml2::LibXml2 VX_XML2_PACKAGE)
if(NOT VX_CURL_PACKAGE)
  set(VX_CURL_PACKAGE libcurl4)
endif()
if(NOT VX_XML2_PACKAGE)
  set(VX_XML2_PACKAGE libxml2)
endif()

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME vxoffline)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "VxOffline")
set(CPACK_DEBIAN_PACKAGE_RELEASE ${VX_DEBIAN_REVISION})
set(CPACK_PACKAGE_CONTACT "VxOffline developers <developers@vxoffline.org>")
# CPack puts the summary on the Description line and indents the body by one
# space itself: the body is given bare.
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "offline preparation of classified ads for vehicles and parts")
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "Vx Offline (Russian user interface) keeps classified ads for vehicles,
spare parts and accessories in 14 sections of a local SQLite database,
with a history copy of every change, and sends the waiting ads to the
site's gate.")
set(CPACK_DEBIAN_PACKAGE_SECTION misc)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Added to what dpkg-shlibdeps finds in the linked libraries: the libraries
# opened late, and Qt's own Russian texts (its dialogs' buttons and fields),
# which the program loads at start.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "${VX_CURL_PACKAGE}, ${VX_XML2_PACKAGE}, qt6-translations-l10n")
set(CPACK_STRIP_FILES ON)
# The times in the package: the commit's (cmake/PackageEpoch.cmake).
set(CPACK_VX_SOURCE_DIR ${CMAKE_SOURCE_DIR})
set(CPACK_PROJECT_CONFIG_FILE ${CMAKE_SOURCE_DIR}/cmake/PackageEpoch.cmake)
include(CPack)
