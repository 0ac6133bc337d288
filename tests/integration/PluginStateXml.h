#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>

// The state as a host gets it: JUCE's VST3 hosting wraps the component state
// (the plug-in's own block followed by the data JUCE's VST3 layer adds) and the
// controller state in an XML document of its own.
inline juce::MemoryBlock componentState (const juce::MemoryBlock& hostState)
{
    juce::MemoryBlock component;
    if (auto xml = juce::AudioProcessor::getXmlFromBinary (hostState.getData(), (int) hostState.getSize()))
        if (auto* element = xml->getChildByName ("IComponent"))
            component.fromBase64Encoding (element->getAllSubText());
    return component;
}

inline juce::MemoryBlock withComponentState (const juce::MemoryBlock& hostState, const juce::MemoryBlock& component)
{
    auto xml = juce::AudioProcessor::getXmlFromBinary (hostState.getData(), (int) hostState.getSize());
    auto* element = xml->getChildByName ("IComponent");
    element->deleteAllChildElements();
    element->addTextElement (component.toBase64Encoding());

    juce::MemoryBlock wrapped;
    juce::AudioProcessor::copyXmlToBinary (*xml, wrapped);
    return wrapped;
}

// The plug-in's block leads the component state: magic, length N, N bytes, a zero.
inline size_t pluginBlockSize (const juce::MemoryBlock& component)
{
    return juce::ByteOrder::littleEndianInt (static_cast<const char*> (component.getData()) + 4) + 9u;
}

inline std::unique_ptr<juce::XmlElement> pluginXml (const juce::MemoryBlock& hostState)
{
    const auto component = componentState (hostState);
    return juce::AudioProcessor::getXmlFromBinary (component.getData(), (int) pluginBlockSize (component));
}

// The host state with the plug-in's block replaced by this document.
inline juce::MemoryBlock withPluginXml (const juce::MemoryBlock& hostState, const juce::XmlElement& xml)
{
    const auto component = componentState (hostState);
    const auto blockSize = pluginBlockSize (component);

    juce::MemoryBlock replaced;
    juce::AudioProcessor::copyXmlToBinary (xml, replaced);
    replaced.append (static_cast<const char*> (component.getData()) + blockSize, component.getSize() - blockSize);
    return withComponentState (hostState, replaced);
}
