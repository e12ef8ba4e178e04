#pragma once

#include <QString>
#include <functional>
#include <vector>

class claProject;

// Maintenance for damaged projects: deletes the pages of the site's page list that are no longer
// connected to the start page, because a parent on their way up is missing or their parents form
// a loop. The preferences' "Clean" button runs it over every open document.
//
// Unlike a blind sweep it asks before it deletes, never deletes the start page (the page with
// "Id" 1 is the root of the tree, whatever its own "Parent" says), ends on parent loops, and
// records the deletions as one undoable step that marks the document changed.
class claOrphanPageRepair {
 public:
  // Positions in project.Page of the pages not connected to the start page, highest first.
  static std::vector<size_t> FindOrphans(const claProject& project);
  // Deletes the pages at `positions` (highest first, as FindOrphans gives them) as one undo step
  // and tells the document's canvas that the undo state and the saved state changed.
  static void Remove(claProject& project, const std::vector<size_t>& positions);
  // An open document as the user knows it: the name its window shows, and its project.
  struct Document {
    QString name;
    claProject* project = nullptr;
  };
  // Asks once, naming each document with unconnected pages and how many it has, deletes them in
  // every one of those documents on yes, and tells the user once what went where. Returns the
  // number of pages deleted.
  static qint64 Run(const std::vector<Document>& documents);

  // The open documents in the order they were opened; set by the document windows. Without it the
  // command finds no document and does nothing.
  static std::function<std::vector<Document>()> OpenDocuments;
  static qint64 RunOnOpenDocuments();
};
