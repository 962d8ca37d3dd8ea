# Processor-level tests link the plug-in's shared code directly.
add_executable(korvel_plugin_tests)
file(GLOB plugin_test_sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/plugin/*.cpp)
target_sources(korvel_plugin_tests PRIVATE ${plugin_test_sources})
korvel_use_plugin_code(korvel_plugin_tests)
target_link_libraries(korvel_plugin_tests PRIVATE GTest::gtest)
gtest_discover_tests(korvel_plugin_tests DISCOVERY_TIMEOUT 60 PROPERTIES LABELS plugin)

# Host tests load the built VST3 bundle through the framework's own VST3 hosting.
juce_add_console_app(korvel_host_tests PRODUCT_NAME "korvel_host_tests")
file(GLOB host_test_sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/host/*.cpp)
target_sources(korvel_host_tests PRIVATE ${host_test_sources})
target_compile_definitions(korvel_host_tests PRIVATE
    JUCE_PLUGINHOST_VST3=1
    JUCE_WEB_BROWSER=0
    JUCE_USE_CURL=0
    JUCE_USE_FLAC=0
    JUCE_USE_OGGVORBIS=0
    KORVEL_VST3_BINARY_DIR="$<TARGET_FILE_DIR:KORVEL_VST3>"
    KORVEL_EXPECTED_LATENCY_48K=0)
target_link_libraries(korvel_host_tests PRIVATE
    juce::juce_audio_processors
    juce::juce_recommended_config_flags
    GTest::gtest)
add_dependencies(korvel_host_tests KORVEL_VST3)
gtest_discover_tests(korvel_host_tests DISCOVERY_TIMEOUT 120 PROPERTIES LABELS host)
