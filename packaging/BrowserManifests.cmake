# Run by the install: a system's install (prefix /usr, as the Debian package
# has it) puts the native-messaging host's manifests where Debian's chromium
# and firefox-esr read them for every user. They name the host by the
# absolute path it is installed at, known only now.
if(NOT CMAKE_INSTALL_PREFIX STREQUAL "/usr")
    return()
endif()
set(PIRUM_HOST "${CMAKE_INSTALL_PREFIX}/${PIRUM_BINDIR}/pirum-browser-host")
foreach(pair "chromium;/etc/chromium/native-messaging-hosts"
             "firefox;/usr/lib/mozilla/native-messaging-hosts")
    list(GET pair 0 browser)
    list(GET pair 1 folder)
    set(file "$ENV{DESTDIR}${folder}/io.github.pirum.fill.json")
    message(STATUS "Installing: ${file}")
    configure_file("${PIRUM_MANIFESTS_IN}/io.github.pirum.fill.${browser}.json.in" "${file}" @ONLY)
endforeach()
