# LV2: the bundle must load and run in lilv, the reference LV2 host library.
find_package(PkgConfig REQUIRED)
pkg_check_modules(LILV REQUIRED IMPORTED_TARGET lilv-0)
add_executable(korvel_lv2_tests ${CMAKE_CURRENT_SOURCE_DIR}/lv2/Lv2HostTest.cpp)
target_compile_definitions(korvel_lv2_tests PRIVATE
    KORVEL_LV2_BUNDLE="$<TARGET_FILE_DIR:KORVEL_LV2>"
    KORVEL_LV2_URI="${KORVEL_LV2_URI}"
    KORVEL_EXPECTED_LATENCY_48K=${KORVEL_EXPECTED_LATENCY_48K}
    KORVEL_PROJECT_VERSION="${PROJECT_VERSION}")
target_link_libraries(korvel_lv2_tests PRIVATE PkgConfig::LILV GTest::gtest GTest::gtest_main)
korvel_warnings(korvel_lv2_tests)
add_dependencies(korvel_lv2_tests KORVEL_LV2)
gtest_discover_tests(korvel_lv2_tests DISCOVERY_TIMEOUT 60 PROPERTIES LABELS lv2)

find_program(LV2INFO_PROGRAM lv2info REQUIRED)
add_test(NAME lv2info_lists_bundle
    COMMAND ${CMAKE_COMMAND} -E env "LV2_PATH=$<TARGET_FILE_DIR:KORVEL_LV2>/.." ${LV2INFO_PROGRAM} ${KORVEL_LV2_URI})
set_tests_properties(lv2info_lists_bundle PROPERTIES LABELS lv2 PASS_REGULAR_EXPRESSION "Name: +KORVEL")

# The bundle's description of the stepped parameters and its presets, read with lilv and checked
# against the processor's own parameters and the panel's preset load.
add_executable(korvel_lv2_metadata_tests
    ${CMAKE_CURRENT_SOURCE_DIR}/lv2/ScalePointTest.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/lv2/PresetTest.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/plugin/Main.cpp)
korvel_use_plugin_code(korvel_lv2_metadata_tests)
target_compile_definitions(korvel_lv2_metadata_tests PRIVATE
    KORVEL_LV2_BUNDLE="$<TARGET_FILE_DIR:KORVEL_LV2>"
    KORVEL_LV2_URI="${KORVEL_LV2_URI}")
target_link_libraries(korvel_lv2_metadata_tests PRIVATE PkgConfig::LILV GTest::gtest)
add_dependencies(korvel_lv2_metadata_tests KORVEL_LV2)
gtest_discover_tests(korvel_lv2_metadata_tests DISCOVERY_TIMEOUT 60 PROPERTIES LABELS lv2)

# jalv is an uninstrumented program, which cannot load a sanitizer build's bundle.
if(NOT KORVEL_SANITIZE)
    # The panel's load of a factory preset, printed for the jalv preset test to compare with.
    add_executable(korvel_preset_values ${CMAKE_CURRENT_SOURCE_DIR}/lv2/PresetValues.cpp)
    korvel_use_plugin_code(korvel_preset_values)

    # The bundle in a real JACK host, jalv, with its editor open: a private JACK server on the dummy
    # driver and a private virtual display. Reported skipped where JACK cannot start.
    find_package(Python3 REQUIRED COMPONENTS Interpreter)
    add_test(NAME lv2_jalv_host
        COMMAND ${Python3_EXECUTABLE} ${CMAKE_CURRENT_SOURCE_DIR}/jalv/jalv_host_test.py
                "$<TARGET_FILE_DIR:KORVEL_LV2>" ${KORVEL_LV2_URI} ${CMAKE_CURRENT_BINARY_DIR}/jalv-shots)
    set_tests_properties(lv2_jalv_host PROPERTIES LABELS lv2 SKIP_RETURN_CODE 77 TIMEOUT 120
        ENVIRONMENT "KORVEL_EXPECTED_LATENCY_48K=${KORVEL_EXPECTED_LATENCY_48K}")

    # Keys typed through the X server on the editor in jalv, under a window manager (xkeys, beside the
    # stand-alone program's in PluginTests.cmake).
    add_test(NAME xkeys_jalv
        COMMAND ${Python3_EXECUTABLE} ${CMAKE_CURRENT_SOURCE_DIR}/xkeys/test_x_keys.py jalv
                "$<TARGET_FILE_DIR:KORVEL_LV2>" ${KORVEL_LV2_URI} ${CMAKE_CURRENT_BINARY_DIR}/xkeys-shots/jalv)
    set_tests_properties(xkeys_jalv PROPERTIES LABELS xkeys SKIP_RETURN_CODE 77 TIMEOUT 180)

    # The presets in the hosts' own menus: lv2info and jalv list the factory presets, and jalv loading
    # one hears the panel's values from the plug-in.
    add_test(NAME lv2_jalv_presets
        COMMAND ${Python3_EXECUTABLE} ${CMAKE_CURRENT_SOURCE_DIR}/jalv/jalv_presets_test.py
                "$<TARGET_FILE_DIR:KORVEL_LV2>" ${KORVEL_LV2_URI} "$<TARGET_FILE:korvel-render>"
                "$<TARGET_FILE:korvel_preset_values>")
    set_tests_properties(lv2_jalv_presets PROPERTIES LABELS lv2 SKIP_RETURN_CODE 77 TIMEOUT 120)
endif()
