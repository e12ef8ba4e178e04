#pragma once

class claProperties;
class claPropertySections;

// Turns a panel's content described as data into the panel's sections and row objects, in the
// same order, sharing the shown object's record of open sections.
namespace claPropertySectionsPanel {
void Fill(claProperties& content, const claPropertySections& sections);
}
