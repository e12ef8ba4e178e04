#pragma once

class claProject;

// The media library of a project.
class claMedia {
 public:
  explicit claMedia(claProject* project);
  ~claMedia();
  claProject* Project() const { return mProject; }

 private:
  claProject* mProject;
};
