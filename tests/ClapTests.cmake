# The CLAP host test: a host of our own on the CLAP headers alone, since no CLAP validator can be
# built here. Without the wrapper kit the test reports a skip saying why.
if(TARGET KORVEL_CLAP)
    file(GLOB clap_test_sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/clap/*.cpp)
    add_executable(korvel_clap_tests ${clap_test_sources})
    target_include_directories(korvel_clap_tests SYSTEM PRIVATE ${KORVEL_CLAP_HEADERS})
    target_include_directories(korvel_clap_tests PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/support)
    target_link_libraries(korvel_clap_tests PRIVATE GTest::gtest X11 korvel_window_manager_atoms korvel_options ${CMAKE_DL_LIBS})
    target_compile_definitions(korvel_clap_tests PRIVATE
        KORVEL_CLAP_FILE="$<TARGET_FILE:KORVEL_CLAP>"
        KORVEL_CLAP_ID="${KORVEL_CLAP_ID}"
        KORVEL_PROJECT_VERSION="${PROJECT_VERSION}"
        KORVEL_EXPECTED_LATENCY_48K=${KORVEL_EXPECTED_LATENCY_48K}
        KORVEL_CLAP_IDS_FILE="${CMAKE_CURRENT_SOURCE_DIR}/clap/param-ids.txt"
        KORVEL_RENDER_TOOL="$<TARGET_FILE:korvel-render>")
    korvel_warnings(korvel_clap_tests)
    # The renderer lists the panel's preset menu, which the preset discovery must match.
    add_dependencies(korvel_clap_tests KORVEL_CLAP korvel-render)
    set_target_properties(korvel_clap_tests PROPERTIES CROSSCOMPILING_EMULATOR "${XVFB_RUN_PROGRAM};-a")
    gtest_discover_tests(korvel_clap_tests DISCOVERY_TIMEOUT 120 PROPERTIES LABELS clap)

    # The VST3 host test compares the CLAP's render and latencies with the VST3's.
    target_compile_definitions(korvel_host_tests PRIVATE KORVEL_CLAP_TESTER="$<TARGET_FILE:korvel_clap_tests>")
    add_dependencies(korvel_host_tests korvel_clap_tests)
else()
    add_test(NAME clap_host COMMAND sh -c "echo 'CLAP host test skipped: the CLAP wrapper kit was not found, so KORVEL.clap was not built (see KORVEL_CLAP_EXTENSIONS)'; exit 77")
    set_tests_properties(clap_host PROPERTIES LABELS clap SKIP_RETURN_CODE 77)
endif()
