# libFuzzer targets for every input from outside: the processor's state, user preset files, the
# state as the CLAP and LV2 wrappers receive it from a host, and the renderer's settings. Needs
# clang for the whole build:
#   CC=clang CXX=clang++ cmake -S . -B build-asan -DKORVEL_FUZZ=ON -DKORVEL_FORMATS="VST3;LV2"
#   cmake --build build-asan --target korvel_state_fuzz      (korvel_<name>_fuzz)
#   ctest --test-dir build-asan -L fuzz --output-on-failure
if(NOT KORVEL_FUZZ)
    return()
endif()
if(NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    message(FATAL_ERROR "KORVEL_FUZZ needs clang: configure with CC=clang CXX=clang++")
endif()

# The plug-in code (the framework's XML reader included) is instrumented for coverage; the
# sanitizers (KORVEL_SANITIZE, address and undefined unless chosen) check every target.
target_compile_options(KORVEL PRIVATE -fsanitize=fuzzer-no-link)

set(korvel_fuzz_dir ${CMAKE_CURRENT_SOURCE_DIR}/fuzz)
function(korvel_fuzz_target name)
    add_executable(korvel_${name}_fuzz ${ARGN})
    target_compile_options(korvel_${name}_fuzz PRIVATE -fsanitize=fuzzer)
    target_link_options(korvel_${name}_fuzz PRIVATE -fsanitize=fuzzer)
    set(korvel_fuzz_names ${korvel_fuzz_names} ${name} PARENT_SCOPE)
endfunction()

korvel_fuzz_target(state ${korvel_fuzz_dir}/StateFuzz.cpp)
korvel_use_plugin_code(korvel_state_fuzz)

korvel_fuzz_target(preset ${korvel_fuzz_dir}/PresetFileFuzz.cpp)
korvel_use_plugin_code(korvel_preset_fuzz)

korvel_fuzz_target(render ${korvel_fuzz_dir}/RenderSettingsFuzz.cpp)
korvel_use_plugin_code(korvel_render_fuzz)
target_link_libraries(korvel_render_fuzz PRIVATE korvel_render)

# The wrapper targets load the built plug-in as a host does and link none of its code, only the
# framework's core to read the states it hands out.
function(korvel_wrapper_fuzz_target name)
    korvel_fuzz_target(${name} ${ARGN})
    set(korvel_fuzz_names ${korvel_fuzz_names} PARENT_SCOPE)
    target_compile_definitions(korvel_${name}_fuzz PRIVATE JUCE_STANDALONE_APPLICATION=1 JUCE_USE_CURL=0 JUCE_WEB_BROWSER=0)
    target_link_libraries(korvel_${name}_fuzz PRIVATE korvel_options juce::juce_core juce::juce_recommended_config_flags ${CMAKE_DL_LIBS})
    korvel_warnings(korvel_${name}_fuzz SOURCES ${ARGN})
    korvel_framework_warnings(korvel_${name}_fuzz)
endfunction()

if(TARGET KORVEL_CLAP)
    korvel_wrapper_fuzz_target(clap ${korvel_fuzz_dir}/ClapStateFuzz.cpp ${CMAKE_CURRENT_SOURCE_DIR}/clap/ClapModule.cpp
                               ${CMAKE_CURRENT_SOURCE_DIR}/clap/ClapPlugin.cpp ${CMAKE_CURRENT_SOURCE_DIR}/clap/TestHost.cpp)
    target_include_directories(korvel_clap_fuzz SYSTEM PRIVATE ${KORVEL_CLAP_HEADERS})
    target_compile_definitions(korvel_clap_fuzz PRIVATE
        KORVEL_CLAP_FILE="$<TARGET_FILE:KORVEL_CLAP>" KORVEL_CLAP_ID="${KORVEL_CLAP_ID}")
    add_dependencies(korvel_clap_fuzz KORVEL_CLAP)
endif()

if(TARGET KORVEL_LV2)
    korvel_wrapper_fuzz_target(lv2 ${korvel_fuzz_dir}/Lv2StateFuzz.cpp)
    target_compile_definitions(korvel_lv2_fuzz PRIVATE
        KORVEL_LV2_BUNDLE="$<TARGET_FILE_DIR:KORVEL_LV2>" KORVEL_LV2_URI="${KORVEL_LV2_URI}")
    add_dependencies(korvel_lv2_fuzz KORVEL_LV2)
endif()

# KORVEL_FUZZ_SECONDS is the whole fuzzing step, shared equally. New inputs go to a corpus per
# target in the build tree; it starts from the target's seeds and every input that once made its
# loader misbehave, which stay untouched in the source tree.
list(LENGTH korvel_fuzz_names korvel_fuzz_count)
math(EXPR korvel_fuzz_share "${KORVEL_FUZZ_SECONDS} / ${korvel_fuzz_count}")
math(EXPR korvel_fuzz_timeout "${korvel_fuzz_share} + 120")
foreach(name IN LISTS korvel_fuzz_names)
    set(corpus ${CMAKE_CURRENT_BINARY_DIR}/fuzz-corpus/${name})
    file(MAKE_DIRECTORY ${corpus})
    set(regressions)
    if(IS_DIRECTORY ${korvel_fuzz_dir}/regressions/${name})
        set(regressions ${korvel_fuzz_dir}/regressions/${name})
    endif()
    add_test(NAME ${name}_fuzz
        COMMAND korvel_${name}_fuzz -max_total_time=${korvel_fuzz_share} -timeout=1 -rss_limit_mb=4096
                -print_final_stats=1 ${corpus} ${korvel_fuzz_dir}/seeds/${name} ${regressions})
    set_tests_properties(${name}_fuzz PROPERTIES LABELS fuzz TIMEOUT ${korvel_fuzz_timeout})
endforeach()
