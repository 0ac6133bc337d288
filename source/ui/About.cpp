#include "About.h"

About::About() = default;
About::~About() = default;
