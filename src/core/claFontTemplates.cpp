#include "claFontTemplates.h"

claFontTemplates::claFontTemplates(claProject* project) : mProject(project) {}
claFontTemplates::~claFontTemplates() = default;
