# The plug-in: processor, parameters and (later) editor on top of the DSP libraries.
find_package(JUCE CONFIG REQUIRED)

# The framework's headers are system headers: their warnings are not ours to fix, and our own code
# still meets the whole warning set. Its module sources, compiled into the targets that use them,
# keep the framework's recommended warnings, less GCC 12's -Wdangling-pointer: its listener list
# links a local iterator into the list for the length of a call, which GCC takes for a dangling
# address once the call is inlined into the module's own code.
set_property(TARGET juce_core APPEND PROPERTY INTERFACE_SYSTEM_INCLUDE_DIRECTORIES ${JUCE_MODULES_DIR})
function(korvel_framework_warnings target)
    file(GLOB module_sources ${JUCE_MODULES_DIR}/*/juce_*.cpp)
    set_property(SOURCE ${module_sources} TARGET_DIRECTORY ${target} APPEND PROPERTY COMPILE_OPTIONS
        $<TARGET_PROPERTY:juce_recommended_warning_flags,INTERFACE_COMPILE_OPTIONS>
        $<$<CXX_COMPILER_ID:GNU>:-Wno-dangling-pointer>)
endfunction()

set(KORVEL_LV2_URI "https://brellow.audio/plugins/korvel" CACHE INTERNAL "LV2 URI of the plug-in")
# Sanitizer builds need only the VST3 wrapper that the hosting tests load.
set(KORVEL_FORMATS "VST3;LV2;Standalone" CACHE STRING "Plug-in formats to build")

juce_add_plugin(KORVEL
    COMPANY_NAME "BRELLOW AUDIO"
    PRODUCT_NAME "KORVEL"
    VERSION ${PROJECT_VERSION}
    PLUGIN_MANUFACTURER_CODE Brlw
    PLUGIN_CODE Krvl
    FORMATS ${KORVEL_FORMATS}
    VST3_CATEGORIES Fx EQ Dynamics
    LV2URI "${KORVEL_LV2_URI}"
    IS_SYNTH FALSE
    NEEDS_MIDI_INPUT FALSE
    NEEDS_MIDI_OUTPUT FALSE
    IS_MIDI_EFFECT FALSE
    EDITOR_WANTS_KEYBOARD_FOCUS FALSE
    COPY_PLUGIN_AFTER_BUILD FALSE)

# The framework's VST3 wrapper copies each input bus's channel mapping, a vector, in every block:
# a heap allocation on the audio thread. The wrapper finds that header through the include path,
# so a copy of it with the copy made a reference, ahead of the framework's, takes its place. Where
# the line is not found (another framework release) the framework's own header stays.
if(TARGET KORVEL_VST3)
    set(korvel_vst3_common juce_audio_processors/format_types/juce_VST3Common.h)
    file(READ ${JUCE_MODULES_DIR}/${korvel_vst3_common} korvel_header)
    set(korvel_copying_line "const auto mapping = map[busIndex];")
    string(FIND "${korvel_header}" "${korvel_copying_line}" korvel_found)
    if(korvel_found GREATER -1)
        string(REPLACE "${korvel_copying_line}" "const auto\& mapping = map[busIndex];" korvel_header "${korvel_header}")
        set(korvel_fixed_headers ${CMAKE_CURRENT_BINARY_DIR}/framework-fixes)
        file(WRITE ${korvel_fixed_headers}/${korvel_vst3_common} "${korvel_header}")
        target_include_directories(KORVEL_VST3 BEFORE PRIVATE ${korvel_fixed_headers})
    endif()
endif()

# A sanitizer's runtime comes with the executable that loads the plug-in, so the plug-in module
# is left with undefined references to it.
if(KORVEL_SANITIZE)
    foreach(format IN LISTS KORVEL_FORMATS)
        if(NOT format STREQUAL "Standalone")
            target_link_options(KORVEL_${format} PRIVATE -Wl,-z,undefs)
        endif()
    endforeach()
endif()

# The wrapper writes the scale points of stepped parameters normalised while it declares and
# accepts their real range, so hosts offering them as a menu would pick the wrong item. It leaves
# the key input's ports unmarked, so hosts would not offer them as a sidechain.
if(TARGET KORVEL_LV2)
    find_package(Python3 REQUIRED COMPONENTS Interpreter)
    add_custom_command(TARGET KORVEL_LV2 POST_BUILD
        COMMAND Python3::Interpreter ${PROJECT_SOURCE_DIR}/tools/lv2_scale_points.py
                "$<TARGET_FILE_DIR:KORVEL_LV2>/dsp.ttl"
        COMMAND Python3::Interpreter ${PROJECT_SOURCE_DIR}/tools/lv2_key_ports.py
                "$<TARGET_FILE_DIR:KORVEL_LV2>/dsp.ttl" Key
        VERBATIM)
endif()

# The plug-in layer, the presets and the editor: every .cpp of their folders, compiled with the
# framework's modules.
file(GLOB_RECURSE korvel_plugin_sources CONFIGURE_DEPENDS
    ${CMAKE_CURRENT_SOURCE_DIR}/core/plugin/*.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/presets/*.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/editor/*.cpp)
target_sources(KORVEL PRIVATE ${korvel_plugin_sources})
korvel_warnings(KORVEL SOURCES ${korvel_plugin_sources})
korvel_framework_warnings(KORVEL)

# The panel art (drawn by tools/panel-art) and the editor's typeface, compiled in.
set(korvel_resource_dir ${CMAKE_CURRENT_SOURCE_DIR}/../resources)
juce_add_binary_data(korvel_resources
    HEADER_NAME KorvelResources.h
    NAMESPACE KorvelResources
    SOURCES
        ${korvel_resource_dir}/panel_bg.png
        ${korvel_resource_dir}/knob_small.png
        ${korvel_resource_dir}/knob_big.png
        ${korvel_resource_dir}/knob_shadow.png
        ${korvel_resource_dir}/brellow_logo.png
        ${korvel_resource_dir}/fonts/Roboto-Regular.ttf
        ${korvel_resource_dir}/fonts/Roboto-Bold.ttf)

target_compile_definitions(KORVEL
    PUBLIC
        JUCE_WEB_BROWSER=0
        JUCE_USE_CURL=0
        JUCE_VST3_CAN_REPLACE_VST2=0
        JUCE_DISPLAY_SPLASH_SCREEN=0
        JUCE_USE_FLAC=0
        JUCE_USE_OGGVORBIS=0
        JUCE_MODAL_LOOPS_PERMITTED=1
        # The packaged build system drops LV2URI; hosts need a real URI.
        JucePlugin_LV2URI="${KORVEL_LV2_URI}")

target_link_libraries(KORVEL
    PRIVATE
        korvel_engine
        korvel_resources
        juce::juce_audio_utils
        juce::juce_audio_formats
    PUBLIC
        juce::juce_recommended_config_flags)

# The Standalone program plays through JACK as well as ALSA. The framework opens libjack only when
# JACK is chosen, so only its device code needs the headers and the switch.
set_property(SOURCE ${JUCE_MODULES_DIR}/juce_audio_devices/juce_audio_devices.cpp TARGET_DIRECTORY KORVEL
    APPEND PROPERTY COMPILE_DEFINITIONS JUCE_JACK=1)

include(${CMAKE_CURRENT_SOURCE_DIR}/Clap.cmake)

# Programs that drive the processor directly (tests, renderer, benchmark) compile with the
# plug-in's own include paths and definitions, so they see the same classes, and link its code.
function(korvel_use_plugin_code target)
    target_include_directories(${target} SYSTEM PRIVATE ${JUCE_MODULES_DIR})
    target_include_directories(${target} PRIVATE $<TARGET_PROPERTY:KORVEL,INCLUDE_DIRECTORIES>)
    target_compile_definitions(${target} PRIVATE $<TARGET_PROPERTY:KORVEL,COMPILE_DEFINITIONS>)
    target_compile_options(${target} PRIVATE $<TARGET_PROPERTY:KORVEL,COMPILE_OPTIONS>)
    target_link_libraries(${target} PRIVATE KORVEL korvel_engine)
    korvel_warnings(${target})
endfunction()
