# The public plug-in validators on the built bundles (ctest -L validate): the VST3 conformance
# validator, and a host-side checker run on the VST3 and the LV2 bundle at its highest strictness.
# CI has them prebuilt in ../shared/validators/bin beside the checkout; a user's clone may have
# them on PATH, or not at all, in which case the tests report themselves skipped.
set(korvel_validator_dir ${PROJECT_SOURCE_DIR}/../shared/validators/bin)
find_program(KORVEL_VST3_VALIDATOR vst3-validator HINTS ${korvel_validator_dir})
find_program(KORVEL_PLUGINVAL pluginval HINTS ${korvel_validator_dir})
if(NOT KORVEL_VST3_VALIDATOR OR NOT KORVEL_PLUGINVAL)
    message(STATUS "Plug-in validators not found: the validate tests will report a skip")
endif()

set(korvel_validate ${CMAKE_CURRENT_SOURCE_DIR}/validate/validate.sh)
set(korvel_vst3_bundle "$<TARGET_FILE_DIR:KORVEL_VST3>/../..")

add_test(NAME validate_vst3_conformance
    COMMAND bash ${korvel_validate} conformance ${KORVEL_VST3_VALIDATOR} ${korvel_vst3_bundle})
add_test(NAME validate_vst3_in_host_checker
    COMMAND bash ${korvel_validate} host-checker-vst3 ${KORVEL_PLUGINVAL} ${KORVEL_VST3_VALIDATOR}
            ${XVFB_RUN_PROGRAM} ${korvel_vst3_bundle})
# The same checker three more times with its tests in a random order: state restoration then
# follows parameter fuzzing, which leaves switches and choices between their steps.
add_test(NAME validate_vst3_in_host_checker_randomised
    COMMAND bash ${korvel_validate} host-checker-vst3 ${KORVEL_PLUGINVAL} ${KORVEL_VST3_VALIDATOR}
            ${XVFB_RUN_PROGRAM} ${korvel_vst3_bundle})
set_tests_properties(validate_vst3_in_host_checker_randomised PROPERTIES ENVIRONMENT KORVEL_RANDOMISED_RUNS=3)
set(korvel_validator_tests validate_vst3_conformance validate_vst3_in_host_checker
    validate_vst3_in_host_checker_randomised)
if(TARGET KORVEL_LV2)
    foreach(name validate_lv2_in_host_checker validate_lv2_in_host_checker_randomised)
        add_test(NAME ${name}
            COMMAND bash ${korvel_validate} host-checker-lv2 ${KORVEL_PLUGINVAL} ${XVFB_RUN_PROGRAM}
                    "$<TARGET_FILE_DIR:KORVEL_LV2>" ${KORVEL_LV2_URI})
    endforeach()
    set_tests_properties(validate_lv2_in_host_checker_randomised PROPERTIES ENVIRONMENT KORVEL_RANDOMISED_RUNS=3)
    list(APPEND korvel_validator_tests validate_lv2_in_host_checker validate_lv2_in_host_checker_randomised)
endif()
set_tests_properties(${korvel_validator_tests} PROPERTIES
    LABELS validate SKIP_RETURN_CODE 77 TIMEOUT 1800)
