#pragma once

#include <memory>

class claDynamicVariables;

// One piece of the user's own code placed into a page's generated code. It stores no position:
// "Before" and "After" hold the generated text around its place, and the code goes back where
// those anchors are found. Known by its page and its index in the page's list; it has no id.
class claCodeSnippet {
 public:
  explicit claCodeSnippet(std::unique_ptr<claDynamicVariables> record);
  ~claCodeSnippet();

  claDynamicVariables& Dyn() { return *mDyn; }
  const claDynamicVariables& Dyn() const { return *mDyn; }

  // Set when the code view could not place the snippet and kept its code in the page's
  // "NotAllocatedCode": a later fill before the snippet is parsed away must not keep it twice.
  // Not saved; the snippet leaves the list at the next parse.
  bool CollectedAsNotAllocated = false;

 private:
  std::unique_ptr<claDynamicVariables> mDyn;
};
