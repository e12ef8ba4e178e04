#pragma once

#include <QList>
#include <QString>
#include <memory>
#include <vector>

class claBinaryStream;
class claDynamicVariables;
class claFont;
class claProject;
class claPropertyRows;

// The named text styles of a project. Id 0 is the master template, -1 to -4 the link templates
// (normal, hover, active, visited), -5 to -10 the headline templates of levels 1 to 6, and 1 and
// above the templates the user adds. Each template owns its store, which belongs to no project,
// so edits of templates record no undo step; its style has an empty prefix.
//
// Entries keep their order, master first: the constructor stores it first, reading a file
// replaces entries in place, and the master is never removed. The template dialog relies on it.
class claFontTemplates {
 public:
  static constexpr qint64 kMaster = 0;
  static constexpr qint64 kLink = -1;
  static constexpr qint64 kLinkHover = -2;
  static constexpr qint64 kLinkActive = -3;
  static constexpr qint64 kLinkVisited = -4;
  static constexpr qint64 kHeadline1 = -5;  // -5 to -10: levels 1 to 6
  static constexpr int kMaxNameLength = 50;

  // Makes the eleven built-in templates. The project may be null (a registry of no document).
  explicit claFontTemplates(claProject* project);
  ~claFontTemplates();
  claFontTemplates(const claFontTemplates&) = delete;
  claFontTemplates& operator=(const claFontTemplates&) = delete;

  claProject* Base() const { return mBase; }

  // The project file section: Int32 count, then per template Int32 id, short-string name and
  // the style's store as a property record.
  void Save(claBinaryStream& stream) const;
  // Merges a section into the registry: an entry replaces the template of its id (in place) or
  // is appended. Counts and lengths are checked before anything is allocated; a damaged section
  // throws claFormatException and leaves the registry as it was. Files of format 7 and lower get
  // the headline templates' style and size groups switched off again.
  void Load(claBinaryStream& stream);

  // The template's style; null when no template has the id.
  claFont* GetFont(qint64 id) const;
  // The template's store; null when no template has the id.
  claDynamicVariables* Store(qint64 id) const;
  // Changes with every change of a template's values and of the registry's entries: what was
  // measured in the templates' styles is measured again when it differs. Any thread that only reads.
  quint64 Stamp() const;
  // A digest of every template's content (what Save writes), made again when the stamp moves: an
  // input of the measures made in the templates' styles that outlives this process. Any thread
  // that only reads.
  QByteArray ContentDigest() const;
  QString FontName(qint64 id) const;  // empty when no template has the id
  void SetFontName(qint64 id, const QString& name);
  QList<qint64> Ids() const;  // in the registry's order
  qsizetype Count() const { return static_cast<qsizetype>(mEntries.size()); }

  // Stores a template under the largest id plus 1 (at least 1) and answers the id. The registry
  // takes both the style and its store, which must be the style's.
  qint64 AddFont(std::unique_ptr<claFont> style, std::unique_ptr<claDynamicVariables> store, const QString& name);
  // A new template style over a new store of no project, with paragraph values and without
  // justified alignment, as the template dialog and the reader make them.
  std::pair<std::unique_ptr<claFont>, std::unique_ptr<claDynamicVariables>> NewTemplateStyle() const;
  // Removes the template; an unknown id and the master template are left alone.
  void RemoveFont(qint64 id);
  // "FontTemplatesDefaultFontTemplateName", with " 1", " 2" ... until no template bears it.
  QString GetDefaultTemplateName() const;
  // 1 to 50 characters, no line feed, and no other template of that name in any letter case.
  bool IsNameValid(const QString& name, qint64 id) const;
  // The name the template dialog shows: the localised name of a built-in template, else FontName.
  QString ShownName(qint64 id) const;

  // Runs the template dialog on this registry; answers whether it changed the registry (a dialog
  // closed without an edit changes nothing and marks nothing).
  bool ShowFontTemplatesEditor();
  // A copy for another project: same ids, names and values in new stores of no project.
  std::unique_ptr<claFontTemplates> Duplicate(claProject* project) const;

  // The registry's row in the project's property panel.
  void BuildProperties(claPropertyRows* rows);
  QString PropertyCaption() const;
  // The action of the row's button; answers whether the dialog changed anything, which the row
  // then reports as its change.
  bool PropertyButtonAction();

 private:
  struct Entry {
    qint64 id = 0;
    QString name;
    std::unique_ptr<claDynamicVariables> store;  // declared before the style, which reads it
    std::unique_ptr<claFont> style;
  };
  Entry* Find(qint64 id);
  const Entry* Find(qint64 id) const;
  void Put(Entry entry);  // replaces the entry of its id in place, or appends
  void AddBuiltIns();
  void RepairHeadlines();

  std::vector<Entry> mEntries;
  claProject* mBase;
  quint64 mSerial;        // the registry's own, so that a stamp of another registry never matches
  quint64 mEntryChanges = 0;
};
