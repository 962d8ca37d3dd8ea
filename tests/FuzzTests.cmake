# libFuzzer target for the state loader. Needs clang for the whole build:
#   CC=clang CXX=clang++ cmake -S . -B build-asan -DKORVEL_FUZZ=ON
#   cmake --build build-asan --target korvel_state_fuzz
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

add_executable(korvel_state_fuzz ${CMAKE_CURRENT_SOURCE_DIR}/fuzz/StateFuzz.cpp)
korvel_use_plugin_code(korvel_state_fuzz)
target_compile_options(korvel_state_fuzz PRIVATE -fsanitize=fuzzer)
target_link_options(korvel_state_fuzz PRIVATE -fsanitize=fuzzer)

# New inputs go to a corpus in the build tree; it starts from the seed states and every input
# that once made the loader misbehave, which stay untouched in the source tree.
set(korvel_fuzz_corpus ${CMAKE_CURRENT_BINARY_DIR}/state-fuzz-corpus)
file(MAKE_DIRECTORY ${korvel_fuzz_corpus})
file(GLOB korvel_fuzz_regressions LIST_DIRECTORIES true ${CMAKE_CURRENT_SOURCE_DIR}/fuzz/regressions/*)
add_test(NAME state_fuzz
    COMMAND korvel_state_fuzz -max_total_time=${KORVEL_FUZZ_SECONDS} -timeout=10 -rss_limit_mb=4096
            -print_final_stats=1 ${korvel_fuzz_corpus} ${CMAKE_CURRENT_SOURCE_DIR}/fuzz/seeds
            ${korvel_fuzz_regressions})
math(EXPR korvel_fuzz_timeout "${KORVEL_FUZZ_SECONDS} + 120")
set_tests_properties(state_fuzz PROPERTIES LABELS fuzz TIMEOUT ${korvel_fuzz_timeout})
