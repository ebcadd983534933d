# Install rules and the two Debian packages: cmbtool (Qt Core only) and
# cmbviewer (the window, depending on the same version of cmbtool).
#
# Included at the end of the top-level CMakeLists.txt, after every target is
# known. Every install rule names its package's component; anything installed
# without one would be left out of both packages (the install checks compare
# the packages with a plain install). Caches (MIME database, desktop database,
# icon cache) are not updated here: Debian's shared-mime-info,
# desktop-file-utils and hicolor triggers do that for the package, and the
# README gives the commands for a source install.

set(CMBVIEWER_APP_ID "org.cmbviewer.CmbViewer")
set(_linux "${PROJECT_SOURCE_DIR}/resources/linux")
if(TARGET cmbviewer)
    set(_components cmbtool cmbviewer)
else()
    set(_components cmbtool)
endif()

# gzip -n: no name or time stamp in the result, so builds are reproducible.
function(cmb_gzip source output)
    add_custom_command(
        OUTPUT "${output}"
        COMMAND gzip -9n -c "${source}" > "${output}"
        DEPENDS "${source}"
        VERBATIM)
endfunction()

# A program, installed without the compiler's .comment note: it names the
# tool versions, is never read at run time, and makes builds differ.
function(cmb_install_program target)
    install(TARGETS ${target} RUNTIME DESTINATION "${CMAKE_INSTALL_BINDIR}" COMPONENT ${target})
    if(NOT CMAKE_OBJCOPY)
        message(WARNING "objcopy not found: installed programs keep their .comment section")
        return()
    endif()
    install(CODE "execute_process(
        COMMAND \"${CMAKE_OBJCOPY}\" --remove-section .comment
                \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}/$<TARGET_FILE_NAME:${target}>\"
        COMMAND_ERROR_IS_FATAL ANY)"
        COMPONENT ${target})
endfunction()

# The man pages carry the project's version, so they are configured; Debian
# expects them and the changelog compressed.
set(_gz "${PROJECT_BINARY_DIR}/packaging")
set(_compressed "${_gz}/changelog.gz")
cmb_gzip("${_linux}/changelog" "${_gz}/changelog.gz")
foreach(_component IN LISTS _components)
    cmb_install_program(${_component})
    configure_file("${_linux}/${_component}.1.in" "${_gz}/${_component}.1" @ONLY)
    cmb_gzip("${_gz}/${_component}.1" "${_gz}/${_component}.1.gz")
    list(APPEND _compressed "${_gz}/${_component}.1.gz")
    install(FILES "${_gz}/${_component}.1.gz" DESTINATION "${CMAKE_INSTALL_MANDIR}/man1"
            COMPONENT ${_component})
    # Each Debian package carries the licence and the changelog under these
    # exact names in its own folder.
    install(FILES "${PROJECT_SOURCE_DIR}/LICENSE" DESTINATION "${CMAKE_INSTALL_DATADIR}/doc/${_component}"
            RENAME copyright COMPONENT ${_component})
    install(FILES "${_gz}/changelog.gz" DESTINATION "${CMAKE_INSTALL_DATADIR}/doc/${_component}"
            COMPONENT ${_component})
endforeach()
add_custom_target(cmb-compressed-docs ALL DEPENDS ${_compressed})

# Shell completions, where each shell looks for them.
set(_completions "${PROJECT_SOURCE_DIR}/resources/completions")
install(FILES "${_completions}/cmbtool.bash" RENAME cmbtool
        DESTINATION "${CMAKE_INSTALL_DATADIR}/bash-completion/completions" COMPONENT cmbtool)
install(FILES "${_completions}/_cmbtool"
        DESTINATION "${CMAKE_INSTALL_DATADIR}/zsh/vendor-completions" COMPONENT cmbtool)
install(FILES "${_completions}/cmbtool.fish"
        DESTINATION "${CMAKE_INSTALL_DATADIR}/fish/vendor_completions.d" COMPONENT cmbtool)

# The desktop files describe the window; without it they would point at nothing.
if(TARGET cmbviewer)
    install(FILES "${_linux}/${CMBVIEWER_APP_ID}.desktop"
            DESTINATION "${CMAKE_INSTALL_DATADIR}/applications" COMPONENT cmbviewer)
    install(FILES "${_linux}/${CMBVIEWER_APP_ID}.metainfo.xml"
            DESTINATION "${CMAKE_INSTALL_DATADIR}/metainfo" COMPONENT cmbviewer)
    install(FILES "${_linux}/${CMBVIEWER_APP_ID}.xml"
            DESTINATION "${CMAKE_INSTALL_DATADIR}/mime/packages" COMPONENT cmbviewer)
    # "Extract Here" in Dolphin, Nemo and (with FileManager-Actions) Nautilus:
    # they run cmbtool, but find .cmb files by the file type above.
    install(FILES "${_linux}/${CMBVIEWER_APP_ID}.extract-here.desktop"
            DESTINATION "${CMAKE_INSTALL_DATADIR}/kio/servicemenus" COMPONENT cmbviewer)
    install(FILES "${_linux}/${CMBVIEWER_APP_ID}.extract-here.nemo_action"
            DESTINATION "${CMAKE_INSTALL_DATADIR}/nemo/actions" COMPONENT cmbviewer)
    install(FILES "${_linux}/${CMBVIEWER_APP_ID}.extract-here.action.desktop"
            DESTINATION "${CMAKE_INSTALL_DATADIR}/file-manager/actions"
            RENAME "${CMBVIEWER_APP_ID}.extract-here.desktop" COMPONENT cmbviewer)
    set(_icons "${CMAKE_INSTALL_DATADIR}/icons/hicolor")
    install(FILES "${PROJECT_SOURCE_DIR}/resources/cmbviewer.svg"
            DESTINATION "${_icons}/scalable/apps" RENAME "${CMBVIEWER_APP_ID}.svg" COMPONENT cmbviewer)
    # Bitmaps for menus and docks that do not draw SVG (scripts/render-icons.sh).
    foreach(_size 48 256)
        install(FILES "${PROJECT_SOURCE_DIR}/resources/cmbviewer-${_size}.png"
                DESTINATION "${_icons}/${_size}x${_size}/apps" RENAME "${CMBVIEWER_APP_ID}.png"
                COMPONENT cmbviewer)
    endforeach()
endif()

# Debian packages: cpack -G DEB in a (release) build folder makes one per
# component.
set(CPACK_PACKAGE_NAME "cmbviewer")
set(CPACK_PACKAGE_VENDOR "The cmbViewer developers")
set(CPACK_PACKAGE_CONTACT "The cmbViewer developers <cmbviewer@example.invalid>")
set(CPACK_RESOURCE_FILE_LICENSE "${PROJECT_SOURCE_DIR}/LICENSE")
set(CPACK_STRIP_FILES ON)
# Each package's description starts with its own summary line; the project
# config file keeps CPack from putting the project's summary above it.
set(CPACK_PROJECT_CONFIG_FILE "${CMAKE_CURRENT_LIST_DIR}/CPackProjectConfig.cmake")

set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_ALL ${_components})
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION "utils")
set(CPACK_DEBIAN_PACKAGE_PRIORITY "optional")
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "${PROJECT_HOMEPAGE_URL}")
# Shared-library dependencies come from dpkg-shlibdeps, for each package on its
# own program.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)

set(CPACK_DEBIAN_CMBTOOL_PACKAGE_NAME "cmbtool")
# Wrapped by hand: Debian shows the extended description as it is.
set(CPACK_DEBIAN_CMBTOOL_DESCRIPTION [=[list, extract, check and create .cmb archives
cmbtool works on .cmb archives (a text index, usually Shift-JIS, and a data
file beside it) from the command line, in the manner of tar: it lists the
entries, extracts them into a folder with their sub-folders, writes one to
standard output, checks an archive, packs files into a new one, and mounts
an archive as a read-only folder (FUSE). Entry names that would write
outside the chosen folder are refused.
.
It needs no graphical libraries; the window is in the cmbviewer package.]=])
# cmbtool mount links libfuse3 (dpkg-shlibdeps adds "libfuse3-3 (>= ...)" to
# Depends) and mounts as a user through fusermount3, which fuse3 provides.
set(CPACK_DEBIAN_CMBTOOL_PACKAGE_RECOMMENDS "fuse3")

if(TARGET cmbviewer)
    set(CPACK_DEBIAN_CMBVIEWER_PACKAGE_NAME "cmbviewer")
    set(CPACK_DEBIAN_CMBVIEWER_PACKAGE_SECTION "x11")
    set(CPACK_DEBIAN_CMBVIEWER_DESCRIPTION [=[viewer and extractor for .cmb archives
cmbViewer opens the index of a .cmb archive (a text index, usually Shift-JIS,
and a data file beside it), lists its entries, writes selected entries into a
folder with their sub-folders, and opens an entry with its desktop
application. Entry names that would write outside the chosen folder are
refused.]=])
    # "cmbtool (= version)": the window and the tool come from one build.
    set(CPACK_DEBIAN_ENABLE_COMPONENT_DEPENDS ON)
    set(CPACK_COMPONENT_CMBVIEWER_DEPENDS cmbtool)
    # What Qt loads at run time is not linked, so dpkg-shlibdeps cannot see it:
    # the SVG plugins (the icon). The platform plugin the window needs comes
    # with libqt6gui6. Qt's own Japanese texts (standard buttons and dialogs)
    # are a Recommends: without them the window works, with English buttons.
    # xdg-open hands entries to their applications. VL Gothic draws Japanese
    # names in the English window with a backslash, not IPA's yen sign.
    set(CPACK_DEBIAN_CMBVIEWER_PACKAGE_DEPENDS "libqt6svg6")
    set(CPACK_DEBIAN_CMBVIEWER_PACKAGE_RECOMMENDS
        "fonts-ipafont-gothic | fonts-noto-cjk, fonts-vlgothic | fonts-noto-cjk, qt6-translations-l10n, xdg-utils")
endif()

set(CPACK_GENERATOR "DEB")
include(CPack)
