#include "claItemPart.h"

claItemPart::claItemPart(claDynamicVariables* store, const QString& prefix, claProject* project)
    : mDyn(store), mPrefix(prefix), mBase(project) {}

claItemPart::~claItemPart() = default;

