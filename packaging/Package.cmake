# The Debian package, made by CPack from the install step: cpack --config build/CPackConfig.cmake
# (tools/package.sh does it). The libraries the binaries link are found by dpkg-shlibdeps.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME korvel)
set(CPACK_PACKAGE_VENDOR "BRELLOW AUDIO")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Analogue channel plug-in: passive equalisers and a FET compressor")
set(CPACK_PACKAGE_DESCRIPTION
    "KORVEL models an analogue channel in one plug-in: passive low- and high-cut filters, a passive
program equaliser, a passive mid-range equaliser and an oversampled FET compressor with a filtered
key path, in Stereo, Dual L/R or Mid/Side. VST3, LV2 and CLAP plug-ins, a Standalone program and
the offline renderer korvel-render.")
set(CPACK_PACKAGE_CONTACT "BRELLOW AUDIO <support@brellow.audio>")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION sound)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "https://brellow.audio/plugins/korvel")
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The framework opens the X11 libraries with dlopen when a window first shows, so no linker record
# names them and dpkg-shlibdeps cannot find them; the editors need them all the same.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "libx11-6, libxext6, libxrandr2, libxinerama1, libxcursor1, libxrender1")
# The Standalone program opens libjack the same way when JACK is chosen, and plays through ALSA
# without it.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "libjack-jackd2-0 | libjack-0.125")
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "jackd2")
include(CPack)
