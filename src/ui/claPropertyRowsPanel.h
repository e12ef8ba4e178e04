#pragma once

class claPropertyEditSection;
class claPropertyRows;

// Turns the rows that item parts describe as data into the property panel's row objects.
// Installed as claPropertyRows' sink when the application starts.
namespace claPropertyRowsPanel {
void Deliver(claPropertyEditSection* section, const claPropertyRows& rows);
}
