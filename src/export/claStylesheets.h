#pragma once

#include "claStylesheet.h"

#include <QHash>
#include <QString>
#include <QStringList>
#include <deque>
#include <vector>

class claProject;

// The CSS class registry of one build run. Exporters hand it a CSS block and get back a class name
// made from a short hash of the block, so equal blocks share one name and one rule across all
// pages; at the end the rules become the site stylesheet.
//
// Rules are keyed by their exact text: blocks that differ only in letter case ("url(a.jpg)" vs
// "url(A.jpg)") are different CSS. Rules are written in the order they were created.
// The ":state" selectors of a pseudo-state group (link, visited, hover, active, checked) are written
// in rules of their own after the shared rules, in the group's order, so that a state block that
// happens to equal an earlier rule cannot move before the states that must precede it.
class claStylesheets {
 public:
  explicit claStylesheets(claProject* project = nullptr);
  virtual ~claStylesheets() = default;

  QString AddStyle(qint64 ownerId, const QString& prefix, const QString& block);

  void AddPseudoStyle(const QString& state, const QString& block);
  QString AddPseudoStyleDone(qint64 ownerId, const QString& prefix);

  void AddStyleMq(const QString& block);
  bool NextMq() const { return false; }  // only the base media query is ever collected
  QString AddStyleMqDone(qint64 ownerId, const QString& prefix);

  QString ExportStyle() const;

  static QString CalculateHash(const QString& text);

  qsizetype RuleCount() const { return qsizetype(mRules.size() + mPseudoRules.size()); }
  claProject* Base() const { return mBase; }

 protected:
  // The hash part of a class name; tests replace it to force name collisions.
  virtual QString HashText(const QString& text) const { return CalculateHash(text); }

 private:
  // What the registry knows of one exact text: its hash, its shared rule, and the names it won
  // outright (prefix + hash) per prefix, which stay valid whatever the owner id. `inRule` tells that
  // the name already selects the text's rule, so a repeated registration needs no further work.
  struct PlainName {
    QString prefix;
    QString name;
    bool inRule = false;
  };
  struct TextEntry {
    QString hash;
    qsizetype rule = -1;
    std::vector<PlainName> plainNames;
  };
  TextEntry& Entry(const QString& text);
  QString ChooseName(qint64 ownerId, const QString& prefix, const QString& text);
  QString ChooseName(qint64 ownerId, const QString& prefix, const QString& text, TextEntry& entry);
  void Register(const QString& selector, TextEntry& entry, const QString& block, qint64 mq);

  std::vector<claStylesheet> mRules;        // shared rules, creation order
  QHash<QString, qsizetype> mTextIndex;     // exact text -> index into mTexts (small nodes: fewer cache misses)
  // A reference from Entry() is valid until the next Entry() call, which may grow the vector.
  std::vector<TextEntry> mTexts;
  std::vector<claStylesheet> mPseudoRules;  // state selectors, group order
  QHash<QString, QString> mNameInUse;       // class name -> the text it stands for
  QStringList mLastPseudo;
  QStringList mLastPseudoStyle;
  QStringList mLastStyleMq;
  claProject* mBase = nullptr;
};
