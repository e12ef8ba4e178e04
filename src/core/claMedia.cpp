#include "claMedia.h"

claMedia::claMedia(claProject* project) : mProject(project) {}
claMedia::~claMedia() = default;
