#pragma once

class claProject;

// The named text styles of a project.
class claFontTemplates {
 public:
  explicit claFontTemplates(claProject* project);
  ~claFontTemplates();
  claProject* Project() const { return mProject; }

 private:
  claProject* mProject;
};
