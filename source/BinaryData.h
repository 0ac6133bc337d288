#pragma once

#include "EmbeddedResources.h"

// The plug-in's embedded resources. The data come from JUCE's generated table;
// the lookups are this project's own, so that a null name is simply not found.
namespace BinaryData
{
using EmbeddedResources::namedResourceList;
using EmbeddedResources::namedResourceListSize;
using EmbeddedResources::originalFilenames;
using EmbeddedResources::UbuntuMedium_ttf;
using EmbeddedResources::UbuntuMedium_ttfSize;

// The resource's bytes and their count, or null and 0 when no resource has that name.
const char* getNamedResource (const char* resourceNameUTF8, int& dataSizeInBytes);
// The file a resource was made from, or null when no resource has that name.
const char* getNamedResourceOriginalFilename (const char* resourceNameUTF8);
}
