# libFuzzer target for the state loader. Needs clang for the whole build:
#   CC=clang CXX=clang++ cmake -S . -B build-fuzz -DKORVEL_FUZZ=ON
#   cmake --build build-fuzz --target korvel_state_fuzz
#   ctest --test-dir build-fuzz -L fuzz --output-on-failure
if(NOT KORVEL_FUZZ)
    return()
endif()
if(NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    message(FATAL_ERROR "KORVEL_FUZZ needs clang: configure with CC=clang CXX=clang++")
endif()

set(KORVEL_FUZZ_SECONDS 30 CACHE STRING "Run time of each fuzz test in seconds")
set(korvel_sanitizers -fsanitize=address,undefined -fno-sanitize-recover=undefined)

# The plug-in code (the framework's XML reader included) is instrumented for coverage and
# checked by the sanitizers; everything linking it needs the sanitizer runtimes.
target_compile_options(KORVEL PRIVATE -fsanitize=fuzzer-no-link ${korvel_sanitizers})
target_link_options(KORVEL INTERFACE ${korvel_sanitizers})

add_executable(korvel_state_fuzz ${CMAKE_CURRENT_SOURCE_DIR}/fuzz/StateFuzz.cpp)
korvel_use_plugin_code(korvel_state_fuzz)
target_compile_options(korvel_state_fuzz PRIVATE -fsanitize=fuzzer ${korvel_sanitizers})
target_link_options(korvel_state_fuzz PRIVATE -fsanitize=fuzzer ${korvel_sanitizers})

# New inputs go to a corpus in the build tree; the seeds in the source tree stay untouched.
set(korvel_fuzz_corpus ${CMAKE_CURRENT_BINARY_DIR}/state-fuzz-corpus)
file(MAKE_DIRECTORY ${korvel_fuzz_corpus})
add_test(NAME state_fuzz
    COMMAND korvel_state_fuzz -max_total_time=${KORVEL_FUZZ_SECONDS} -timeout=10 -rss_limit_mb=4096
            -print_final_stats=1 ${korvel_fuzz_corpus} ${CMAKE_CURRENT_SOURCE_DIR}/fuzz/seeds)
math(EXPR korvel_fuzz_timeout "${KORVEL_FUZZ_SECONDS} + 120")
set_tests_properties(state_fuzz PROPERTIES LABELS fuzz TIMEOUT ${korvel_fuzz_timeout})
