#pragma once

class claPropertyEditSection;
class claPropertyRows;

// Turns the rows that the model describes as data into the property panel's row objects.
namespace claPropertyRowsPanel {
void Deliver(claPropertyEditSection* section, const claPropertyRows& rows);
}
