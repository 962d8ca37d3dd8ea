# The install step and the Debian package, from a build with every installed format.
if(TARGET KORVEL_LV2 AND TARGET KORVEL_Standalone AND NOT KORVEL_SANITIZE)
    find_package(Python3 REQUIRED COMPONENTS Interpreter)
    add_test(NAME install_and_package
        COMMAND ${Python3_EXECUTABLE} ${CMAKE_CURRENT_SOURCE_DIR}/package/test_install.py)
    set_tests_properties(install_and_package PROPERTIES LABELS package
        ENVIRONMENT "KORVEL_BUILD_DIR=${PROJECT_BINARY_DIR};KORVEL_SOURCE_DIR=${PROJECT_SOURCE_DIR};KORVEL_VERSION=${PROJECT_VERSION};KORVEL_EXPECT_CLAP=$<BOOL:$<TARGET_EXISTS:KORVEL_CLAP>>")
endif()
