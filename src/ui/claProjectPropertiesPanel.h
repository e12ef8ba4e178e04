#pragma once

class claProject;
class claProperties;

// The project's property panel: turns the row descriptions of claProjectProperties into editor
// rows of the panel framework. Edited values go through claProjectProperties::Commit, so the
// clean-ups and refusals of the special rows apply; the parts of the project add their own rows
// where the descriptions leave them room.
class claProjectPropertiesPanel {
 public:
  // Fills an emptied content with the project's six sections. The content shares the project's
  // open-state record (made at the first build, with only the first section open).
  static void BuildProperties(claProject& project, claProperties& properties);
};
