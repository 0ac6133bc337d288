#include "BinaryData.h"

const char* BinaryData::getNamedResource (const char* resourceNameUTF8, int& dataSizeInBytes)
{
    return EmbeddedResources::getNamedResource (resourceNameUTF8, dataSizeInBytes);
}

// JUCE's generated lookup compares the name with strcmp, which must not see a null pointer.
const char* BinaryData::getNamedResourceOriginalFilename (const char* resourceNameUTF8)
{
    return resourceNameUTF8 == nullptr ? nullptr : EmbeddedResources::getNamedResourceOriginalFilename (resourceNameUTF8);
}
