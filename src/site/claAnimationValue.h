#pragma once

#include <QString>
#include <vector>

// One step of an animation value.
struct claAnimationStep {
  qint64 objectId = 0;  // the "Id" of the animated area or item; 0 for a link step
  QString htmlId;       // its "HtmlId" when the value was written; empty for a link step
  qint64 kind = 0;      // see claAnimationKinds
  qint64 start = 0;     // 1: with the step before; anything else: after it
  double delay = 0;     // seconds
  QString options;      // the option string, or the link value of a link step
  // Set while editing: the object was found neither by its HTML id nor by its id. Such a step is
  // kept as stored, so that a step of an object in a group, of one whose HTML id was emptied or of
  // an area shown without its page survives an edit.
  bool missing = false;
};

// An animation as a trigger item stores it: lines split by CR, the first the repeat flag, each
// further one a step of six LF-separated fields (object id, HTML id, kind, start, delay, options).
// Nothing is escaped; readers take fields by position and read numbers leniently.
struct claAnimationValue {
  bool repeat = false;
  std::vector<claAnimationStep> steps;

  // Reads any text: missing fields are empty, text that is no number reads 0, a repeat flag other
  // than 1 is off.
  static claAnimationValue Parse(const QString& text);
  // The stored form; numbers in the C locale.
  QString Text() const;
  // A delay or duration as stored: plain decimal notation with "." as the point; what is no finite
  // number is 0.
  static QString NumberText(double value);
};
