# Latency the plug-in reports at 48 kHz with its current stages.
set(KORVEL_EXPECTED_LATENCY_48K 121)
# Gain of the default settings for a 1 kHz sine: the shelving make-up (+1.145 dB) and the mid
# section at rest (-0.016 dB).
set(KORVEL_DEFAULT_GAIN_DB 1.129)

# Processor-level tests link the plug-in's shared code directly.
add_executable(korvel_plugin_tests)
file(GLOB plugin_test_sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/plugin/*.cpp)
target_sources(korvel_plugin_tests PRIVATE ${plugin_test_sources})
korvel_use_plugin_code(korvel_plugin_tests)
target_compile_definitions(korvel_plugin_tests PRIVATE
    KORVEL_STATE_REGRESSIONS_DIR="${CMAKE_CURRENT_SOURCE_DIR}/fuzz/regressions/state/xml-overread")
target_link_libraries(korvel_plugin_tests PRIVATE korvel_test_support GTest::gtest)
gtest_discover_tests(korvel_plugin_tests DISCOVERY_TIMEOUT 60 PROPERTIES LABELS plugin)

# Presets: factory table, files, menu, and loading and saving through the processor.
add_executable(korvel_presets_tests ${CMAKE_CURRENT_SOURCE_DIR}/plugin/Main.cpp)
file(GLOB presets_test_sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/presets/*.cpp)
target_sources(korvel_presets_tests PRIVATE ${presets_test_sources})
korvel_use_plugin_code(korvel_presets_tests)
target_link_libraries(korvel_presets_tests PRIVATE GTest::gtest)
gtest_discover_tests(korvel_presets_tests DISCOVERY_TIMEOUT 60 PROPERTIES LABELS presets)

# Host tests load the built VST3 and LV2 bundles through the framework's own hosting. The
# framework's LV2 host libraries call through function pointers of another type, where the
# undefined-behaviour sanitizer stops, so sanitizer builds host the VST3 alone.
set(korvel_host_lv2 0)
if(TARGET KORVEL_LV2 AND NOT KORVEL_SANITIZE)
    set(korvel_host_lv2 1)
endif()
juce_add_console_app(korvel_host_tests PRODUCT_NAME "korvel_host_tests")
file(GLOB host_test_sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/host/*.cpp)
target_sources(korvel_host_tests PRIVATE ${host_test_sources})
korvel_warnings(korvel_host_tests SOURCES ${host_test_sources})
korvel_framework_warnings(korvel_host_tests)
target_compile_definitions(korvel_host_tests PRIVATE
    JUCE_PLUGINHOST_VST3=1
    JUCE_PLUGINHOST_LV2=${korvel_host_lv2}
    JUCE_MODAL_LOOPS_PERMITTED=1
    JUCE_WEB_BROWSER=0
    JUCE_USE_CURL=0
    JUCE_USE_FLAC=0
    JUCE_USE_OGGVORBIS=0
    KORVEL_VST3_BINARY_DIR="$<TARGET_FILE_DIR:KORVEL_VST3>"
    KORVEL_LV2_BUNDLE="$<$<TARGET_EXISTS:KORVEL_LV2>:$<TARGET_FILE_DIR:KORVEL_LV2>>"
    KORVEL_LV2_URI="${KORVEL_LV2_URI}"
    KORVEL_EXPECTED_LATENCY_48K=${KORVEL_EXPECTED_LATENCY_48K}
    KORVEL_PROJECT_VERSION="${PROJECT_VERSION}")
target_include_directories(korvel_host_tests PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/support)
target_link_libraries(korvel_host_tests PRIVATE
    korvel_options
    juce::juce_audio_processors
    juce::juce_recommended_config_flags
    korvel_test_support
    korvel_scenarios
    GTest::gtest)
add_dependencies(korvel_host_tests KORVEL_VST3 korvel-render)
# The renderer must give the hosted plug-in's output.
target_compile_definitions(korvel_host_tests PRIVATE KORVEL_RENDER_TOOL="$<TARGET_FILE:korvel-render>")
if(TARGET KORVEL_LV2)
    add_dependencies(korvel_host_tests KORVEL_LV2)
endif()
# The plug-in's editor needs a display: a virtual one per run.
find_program(XVFB_RUN_PROGRAM xvfb-run REQUIRED)
set_target_properties(korvel_host_tests PROPERTIES CROSSCOMPILING_EMULATOR "${XVFB_RUN_PROGRAM};-a")
gtest_discover_tests(korvel_host_tests DISCOVERY_TIMEOUT 120 PROPERTIES LABELS host)

if(TARGET KORVEL_LV2)
    include(${CMAKE_CURRENT_SOURCE_DIR}/Lv2Tests.cmake)
endif()

# The validators load the bundles into their own uninstrumented processes.
if(NOT KORVEL_SANITIZE)
    include(${CMAKE_CURRENT_SOURCE_DIR}/Validators.cmake)
endif()

# The renderer, run as a user runs it.
find_package(Python3 REQUIRED COMPONENTS Interpreter)
add_test(NAME render_tool COMMAND ${Python3_EXECUTABLE} ${CMAKE_CURRENT_SOURCE_DIR}/render/test_render.py)
set_tests_properties(render_tool PROPERTIES LABELS render
    ENVIRONMENT "KORVEL_RENDER=$<TARGET_FILE:korvel-render>;KORVEL_DEFAULT_GAIN_DB=${KORVEL_DEFAULT_GAIN_DB}")

# libFuzzer targets, only with -DKORVEL_FUZZ=ON (clang).
include(${CMAKE_CURRENT_SOURCE_DIR}/FuzzTests.cmake)

# Golden renders: the processor's output at fixed scenarios against stored references.
# KORVEL_GOLDEN_UPDATE=1 ctest -L golden rewrites the references.
add_executable(korvel_golden_tests ${CMAKE_CURRENT_SOURCE_DIR}/golden/GoldenRenderTest.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/plugin/Main.cpp)
korvel_use_plugin_code(korvel_golden_tests)
target_link_libraries(korvel_golden_tests PRIVATE korvel_scenarios GTest::gtest)
target_compile_definitions(korvel_golden_tests PRIVATE KORVEL_GOLDEN_DIR="${CMAKE_CURRENT_SOURCE_DIR}/golden/references")
gtest_discover_tests(korvel_golden_tests DISCOVERY_TIMEOUT 60 PROPERTIES LABELS golden)

# Many instances on a pool of audio threads with editors open on some, under a virtual display
# with the atoms a window manager would have made (the editor tests' main).
add_executable(korvel_instances_tests ${CMAKE_CURRENT_SOURCE_DIR}/editor/Main.cpp)
file(GLOB instances_test_sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/instances/*.cpp)
target_sources(korvel_instances_tests PRIVATE ${instances_test_sources})
korvel_use_plugin_code(korvel_instances_tests)
target_link_libraries(korvel_instances_tests PRIVATE GTest::gtest X11 korvel_window_manager_atoms)
set_target_properties(korvel_instances_tests PROPERTIES CROSSCOMPILING_EMULATOR "${XVFB_RUN_PROGRAM};-a")
gtest_discover_tests(korvel_instances_tests DISCOVERY_TIMEOUT 60 PROPERTIES LABELS plugin)

# The editor with real components, under a virtual display (xvfb-run starts one per run).
add_executable(korvel_editor_tests)
file(GLOB_RECURSE editor_test_sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/editor/*.cpp)
target_sources(korvel_editor_tests PRIVATE ${editor_test_sources})
target_include_directories(korvel_editor_tests PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/editor)
korvel_use_plugin_code(korvel_editor_tests)
target_link_libraries(korvel_editor_tests PRIVATE GTest::gtest X11 korvel_window_manager_atoms)
target_compile_definitions(korvel_editor_tests PRIVATE KORVEL_PROJECT_VERSION="${PROJECT_VERSION}")
set_target_properties(korvel_editor_tests PROPERTIES CROSSCOMPILING_EMULATOR "${XVFB_RUN_PROGRAM};-a")
gtest_discover_tests(korvel_editor_tests DISCOVERY_TIMEOUT 60 PROPERTIES LABELS editor)

# Keys typed through the X server, as a keyboard types them, on the stand-alone program's window
# under a window manager; the screenshots of each step go to xkeys-shots. Skipped where Xvfb,
# openbox, xdotool or JACK are missing.
if(TARGET KORVEL_Standalone)
    add_test(NAME xkeys_standalone
        COMMAND ${Python3_EXECUTABLE} ${CMAKE_CURRENT_SOURCE_DIR}/xkeys/test_x_keys.py standalone
                "$<TARGET_FILE:KORVEL_Standalone>" ${CMAKE_CURRENT_BINARY_DIR}/xkeys-shots/standalone)
    set_tests_properties(xkeys_standalone PROPERTIES LABELS xkeys SKIP_RETURN_CODE 77 TIMEOUT 180)
endif()

# The manual: its pictures and links, and that korvel-shots still draws every picture it shows.
add_test(NAME docs_manual COMMAND ${Python3_EXECUTABLE} ${CMAKE_CURRENT_SOURCE_DIR}/docs/test_manual.py)
set_tests_properties(docs_manual PROPERTIES LABELS docs
    ENVIRONMENT "KORVEL_SHOTS=$<TARGET_FILE:korvel-shots>;KORVEL_XVFB_RUN=${XVFB_RUN_PROGRAM}")
