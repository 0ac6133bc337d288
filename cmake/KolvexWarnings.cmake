# The warnings the project's own code builds with: JUCE's recommended set, made
# errors in the test builds. JUCE's sources (kolvex_juce and the wrappers'
# generated code) keep their own flags.
option (KOLVEX_WARNINGS_AS_ERRORS "Treat a warning in the project's own code as an error" OFF)

add_library (kolvex_warnings INTERFACE)
target_link_libraries (kolvex_warnings INTERFACE juce::juce_recommended_warning_flags)
if (KOLVEX_WARNINGS_AS_ERRORS)
    target_compile_options (kolvex_warnings INTERFACE -Werror)
endif()

# Marks targets as the project's own code.
function (kolvex_own_code)
    foreach (target IN LISTS ARGN)
        target_link_libraries (${target} PRIVATE kolvex_warnings)
    endforeach()
endfunction()
