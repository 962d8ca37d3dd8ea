# Installs into the folders Linux hosts search by default: lib/vst3, lib/lv2 and lib/clap under the
# prefix (never the multiarch libdir, which no host looks in), the programs under bin, and the
# Standalone build's desktop entry, icon and the documents under share.

foreach(format VST3 LV2)
    if(TARGET KORVEL_${format})
        string(TOLOWER ${format} folder)
        get_target_property(bundle KORVEL_${format} JUCE_PLUGIN_ARTEFACT_FILE)
        install(DIRECTORY "${bundle}" DESTINATION lib/${folder} USE_SOURCE_PERMISSIONS)
    endif()
endforeach()
if(TARGET KORVEL_CLAP)
    install(FILES "$<TARGET_FILE:KORVEL_CLAP>" DESTINATION lib/clap
        PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
endif()
if(TARGET KORVEL_Standalone)
    install(PROGRAMS "$<TARGET_FILE:KORVEL_Standalone>" DESTINATION bin RENAME korvel)
    install(FILES ${CMAKE_CURRENT_LIST_DIR}/korvel.desktop DESTINATION share/applications)
    install(FILES ${CMAKE_CURRENT_LIST_DIR}/korvel.png DESTINATION share/icons/hicolor/256x256/apps)
endif()
install(TARGETS korvel-render RUNTIME DESTINATION bin)

# Everything the install step takes from the build, as one target for the scripts that build and
# install it (run.sh, tools/package.sh).
add_custom_target(korvel-installable)
foreach(target KORVEL_VST3 KORVEL_LV2 KORVEL_CLAP KORVEL_Standalone korvel-render)
    if(TARGET ${target})
        add_dependencies(korvel-installable ${target})
    endif()
endforeach()

set(korvel_doc share/doc/korvel)
install(FILES ${PROJECT_SOURCE_DIR}/README.md ${PROJECT_SOURCE_DIR}/LICENSE DESTINATION ${korvel_doc})
install(FILES ${PROJECT_SOURCE_DIR}/resources/fonts/LICENSE-Apache-2.0.txt
              ${PROJECT_SOURCE_DIR}/resources/fonts/README.txt
        DESTINATION ${korvel_doc}/fonts)
# The README's and the manual's pictures, so their links hold in the installed copy.
install(DIRECTORY ${PROJECT_SOURCE_DIR}/docs/ DESTINATION ${korvel_doc}/docs)
