#pragma once

#include <memory>
#include <vector>

class claBinaryStream;
class claCodeSnippet;
class claDynamicVariables;
class claProject;

// The code snippets of one page, with "NotAllocatedCode": code of the page that has no place in
// the generated code. Records of this list are always written without the design flag: a design
// keeps the user's code as it is.
class claCodeSnippets {
 public:
  claCodeSnippets(claProject* project, std::unique_ptr<claDynamicVariables> record);
  ~claCodeSnippets();
  claCodeSnippets(const claCodeSnippets&) = delete;
  claCodeSnippets& operator=(const claCodeSnippets&) = delete;

  // The code view, the old-code import and the undo journal change the list directly.
  std::vector<std::unique_ptr<claCodeSnippet>> Snippet;

  claDynamicVariables& Dyn() { return *mDyn; }
  const claDynamicVariables& Dyn() const { return *mDyn; }
  claProject* Base() const { return mBase; }

  void Save(claBinaryStream& stream) const;
  // Replaces the snippets with those of the stream; merges the list's own record.
  void Load(claBinaryStream& stream);
  static std::unique_ptr<claCodeSnippet> LoadSnippet(claBinaryStream& stream);
  // A deep copy of the list for the same project; snippets keep their values.
  std::unique_ptr<claCodeSnippets> Duplicate() const;
  // The same, for the page of a copied project: the list's record belongs to `project`, so edits
  // of the copy are journaled there and never in the source's journal.
  std::unique_ptr<claCodeSnippets> Duplicate(claProject* project) const;

 private:
  std::unique_ptr<claDynamicVariables> mDyn;
  claProject* mBase = nullptr;  // not owned
};
