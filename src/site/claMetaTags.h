#pragma once

#include "claItemPart.h"
#include "claPropertyRows.h"

#include <functional>

class claCreateWebsite;
class claHtmlFile;
class claMedia;
class claColor;

// Site-wide head data of a project or page: meta tags, site icon, share picture.
class claMetaTags : public claItemPart {
 public:
  // The part's keys under `prefix` with their defaults, for the owner's kind table.
  static void Declare(claPropertyTable& t, const QString& prefix);
  claMetaTags(claDynamicVariables* store, const QString& prefix, claProject* project);

  // The content language that applies: the record's own, else the project's (either may be empty).
  QString GetLanguage() const;

  // The caption of a stored value in the user's language; empty for a value outside the
  // vocabulary (letter case ignored). A language code is found by the "(xx)" its caption ends with.
  static QString GetMetatagLanguageDisplayName(const QString& code);
  static QString GetMetatagRevisitAfterDisplayName(const QString& value);
  static QString GetMetatagRobotsIndexDisplayName(const QString& value);
  static QString GetMetatagRobotsFollowDisplayName(const QString& value);
  // The number of selectable content languages ("MetaTagsLanguage1" ... ) and the code of one of
  // them (1-based): the two letters in the last parentheses of its caption.
  static constexpr int kLanguageCount = 39;
  static QString LanguageCode(int number);
  // A new site speaks the language the user works in: a project whose content language is not set
  // (a new one, or one made from a design that sets none) takes the two-letter code of the
  // interface language. A plain write, no undo step: it belongs to the making of the site, and
  // the user changes it in the site's meta tags like any other value.
  static void SetNewSiteLanguage(claProject& project);

  // The file name, within one build run, for a generated support file `name` ("manifest.json")
  // with `content`: stem, "_", a number that is the same for the same content in this run and
  // grows by one for each new one, ".", extension. Empty for an empty content.
  static QString GetUniqueFileName(claCreateWebsite& website, const QString& name, const QString& content);

  // Converts the tag list that files of format 7 and earlier keep under "MetaTags" into the keys
  // of the record (plain writes, no undo); known names fill their keys, others become head lines.
  void ImportFromSolvanto3();

  // Carries the site icon and the share picture into `target` and stores their keys there in `record`.
  void Duplicate(claDynamicVariables& record, claMedia* source, claMedia* target) const;

  // The project's tags, whose values the dialog of a page's tags shows as defaults; set by the
  // owner before it builds the panel. Not owned.
  claMetaTags* GlobalTags = nullptr;

  // Opens the meta tag dialog on these tags; true when the user confirmed it and the dialog wrote
  // the tags. Without an installed dialog nothing opens and nothing changes.
  bool ShowEditor();
  using Editor = std::function<bool(claMetaTags& tags)>;
  static void SetEditor(Editor editor);

  void BuildPropertyRows(claPropertyRows& rows, bool flag);
  // The head lines of the page's meta data (called on the page's tags with the project's), page
  // values left empty falling back to the project's, key by key: Open Graph lines (the share
  // picture is written into the media folder), the theme colour when there is a site icon, the
  // language and name lines, then the page's and the project's free head lines as typed. Every
  // line ends with "\n"; every value is escaped for its attribute. Writes nothing into `file`;
  // in a publish run the page's file is recorded for the site address.
  QString Export(claMetaTags& project, claHtmlFile& file, claCreateWebsite& website);

 protected:
  void Event_BuildProperties(claPropertyRows* rows, bool flag) override;
  void Event_Loaded() override;
  void Event_UseMedia(claUsedMedia* used) override;

 private:
  // The seven icon files, the web-app manifest and the tile configuration of `icon`, and the head
  // lines that point to them, appended to `head`.
  void ExportIcons(QString& head, qint64 icon, const claColor& background, claHtmlFile& file,
                   claCreateWebsite& website);
};
