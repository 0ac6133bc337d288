# The JUCE modules, compiled once into one static library that the plug-in,
# the tests, the host and the benchmark all link.

# Settings every target that compiles JUCE code must share.
add_library (kolvex_juce_config INTERFACE)
target_compile_definitions (kolvex_juce_config INTERFACE
    JUCE_WEB_BROWSER=0
    JUCE_USE_CURL=0
    JUCE_VST3_CAN_REPLACE_VST2=0
    JUCE_DISPLAY_SPLASH_SCREEN=0
    JUCE_REPORT_APP_USAGE=0
    JUCE_USE_FLAC=0
    JUCE_USE_OGGVORBIS=0
    JUCE_PLUGINHOST_VST3=1
    JUCE_MODAL_LOOPS_PERMITTED=1
    JUCE_STRICT_REFCOUNTEDPOINTER=1)

add_library (kolvex_juce STATIC)
target_link_libraries (kolvex_juce
    PRIVATE
        juce::juce_audio_utils
        juce::juce_audio_processors
        juce::juce_audio_formats
        juce::juce_audio_devices
        juce::juce_gui_extra
        juce::juce_dsp
    PUBLIC
        kolvex_juce_config
        juce::pkgconfig_JUCE_IMG_LINUX_DEPS   # Debian's JUCE uses the system libpng and libjpeg
        juce::juce_recommended_config_flags
        juce::juce_recommended_warning_flags)

# Consumers see the module headers and definitions, but not their sources.
target_include_directories (kolvex_juce INTERFACE
    $<TARGET_PROPERTY:kolvex_juce,INCLUDE_DIRECTORIES>)
target_compile_definitions (kolvex_juce INTERFACE
    $<TARGET_PROPERTY:kolvex_juce,COMPILE_DEFINITIONS>)
set_target_properties (kolvex_juce PROPERTIES POSITION_INDEPENDENT_CODE ON)
target_compile_options (kolvex_juce PRIVATE -w)   # JUCE's own sources are not ours to warn about
