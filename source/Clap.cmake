# The CLAP format, through the public CLAP wrapper for JUCE 7 when its kit is found. The kit is not
# part of this repository: KORVEL_CLAP_EXTENSIONS names an unpacked clap-juce-extensions folder, or
# by default the kit's tarball (KORVEL_CLAP_KIT) is unpacked into the build tree.
option(KORVEL_WITH_CLAP "Build the CLAP format when the wrapper kit is found" ON)
set(KORVEL_CLAP_KIT "${PROJECT_SOURCE_DIR}/../shared/clap/clap-juce-extensions.tar.xz" CACHE FILEPATH
    "Tarball of the CLAP wrapper kit, unpacked into the build tree when KORVEL_CLAP_EXTENSIONS is empty")
set(KORVEL_CLAP_EXTENSIONS "" CACHE PATH "An unpacked clap-juce-extensions folder (empty: unpack KORVEL_CLAP_KIT)")
set(KORVEL_CLAP_ID "audio.brellow.korvel" CACHE INTERNAL "CLAP id of the plug-in")

function(korvel_find_clap_kit out)
    set(${out} "" PARENT_SCOPE)
    if(KORVEL_CLAP_EXTENSIONS)
        set(dir "${KORVEL_CLAP_EXTENSIONS}")
    elseif(EXISTS "${KORVEL_CLAP_KIT}")
        set(unpacked "${CMAKE_BINARY_DIR}/_deps/clap-kit")
        set(dir "${unpacked}/clap-juce-extensions")
        file(SHA256 "${KORVEL_CLAP_KIT}" kit_hash)
        if(NOT EXISTS "${unpacked}/.kit-${kit_hash}")
            file(REMOVE_RECURSE "${unpacked}")
            file(ARCHIVE_EXTRACT INPUT "${KORVEL_CLAP_KIT}" DESTINATION "${unpacked}")
            file(TOUCH "${unpacked}/.kit-${kit_hash}")
        endif()
    else()
        return()
    endif()
    if(EXISTS "${dir}/cmake/ClapTargetHelpers.cmake" AND EXISTS "${dir}/clap-libs/clap/include/clap/clap.h")
        set(${out} "${dir}" PARENT_SCOPE)
    endif()
endfunction()

set(KORVEL_CLAP_HEADERS "" CACHE INTERNAL "The CLAP headers of the wrapper kit, for the CLAP host test")
if(KORVEL_WITH_CLAP)
    korvel_find_clap_kit(clap_kit)
    if(NOT clap_kit)
        message(STATUS "CLAP: wrapper kit not found (KORVEL_CLAP_EXTENSIONS or ${KORVEL_CLAP_KIT}); building without CLAP")
    endif()
endif()

if(KORVEL_WITH_CLAP AND clap_kit)
    # The kit's own CMakeLists would also install the CLAP headers with the plug-in, so its three
    # libraries are declared here and only its plug-in helper is taken from it.
    add_library(clap INTERFACE)
    target_include_directories(clap SYSTEM INTERFACE "${clap_kit}/clap-libs/clap/include")
    add_library(clap-core ALIAS clap)
    add_library(clap-helpers INTERFACE)
    target_include_directories(clap-helpers SYSTEM INTERFACE "${clap_kit}/clap-libs/clap-helpers/include")
    target_link_libraries(clap-helpers INTERFACE clap)

    add_library(clap_juce_extensions STATIC "${clap_kit}/src/extensions/clap-juce-extensions.cpp")
    target_include_directories(clap_juce_extensions SYSTEM PUBLIC "${clap_kit}/include")
    target_compile_definitions(clap_juce_extensions PUBLIC HAS_CLAP_JUCE_EXTENSIONS=1)
    target_link_libraries(clap_juce_extensions PUBLIC clap-core clap-helpers)
    set_target_properties(clap_juce_extensions PROPERTIES
        VISIBILITY_INLINES_HIDDEN TRUE CXX_VISIBILITY_PRESET hidden)

    add_library(clap_juce_sources INTERFACE)
    set_property(TARGET clap_juce_sources PROPERTY CXX_STANDARD ${CMAKE_CXX_STANDARD})
    set_property(TARGET clap_juce_sources PROPERTY CLAP_JUCE_SOURCE_DIR "${clap_kit}")
    target_sources(clap_juce_sources INTERFACE "${clap_kit}/src/wrapper/clap-juce-wrapper.cpp")
    target_include_directories(clap_juce_sources SYSTEM INTERFACE "${clap_kit}/include")

    include("${clap_kit}/cmake/ClapTargetHelpers.cmake")
    clap_juce_extensions_plugin(TARGET KORVEL
        CLAP_ID "${KORVEL_CLAP_ID}"
        CLAP_FEATURES audio-effect equalizer compressor stereo
        CLAP_SUPPORTS_CUSTOM_FACTORY 1)
    korvel_framework_warnings(KORVEL_CLAP)
    # What the wrapper asks of the plug-in beyond the framework (control-surface pages, preset
    # loading) and the preset-discovery factory the module's entry hands out. Compiled into the
    # shared code, where the processor is made, so every format makes the same processor.
    file(GLOB korvel_clap_sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/clap/*.cpp)
    target_sources(KORVEL PRIVATE ${korvel_clap_sources})
    korvel_warnings(KORVEL SOURCES ${korvel_clap_sources})
    set_property(SOURCE ${korvel_clap_sources} TARGET_DIRECTORY KORVEL APPEND PROPERTY COMPILE_DEFINITIONS
        KORVEL_CLAP_ID="${KORVEL_CLAP_ID}")
    if(KORVEL_SANITIZE)
        target_link_options(KORVEL_CLAP PRIVATE -Wl,-z,undefs)
    endif()
    set(KORVEL_CLAP_HEADERS "${clap_kit}/clap-libs/clap/include" CACHE INTERNAL "")
    message(STATUS "CLAP: building KORVEL.clap with the wrapper kit in ${clap_kit}")
endif()
