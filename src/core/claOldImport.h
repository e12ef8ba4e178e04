#pragma once

#include <QHash>
#include <QSet>
#include <QString>
#include <QtGlobal>
#include <memory>
#include <vector>

class claBinaryStream;
class claDynamicVariables;
class claItemGallery;
class claItemText;
class claMedia;
class claPage;
class claPageArea;
class claPageItem;
class claProject;
struct claPerformProgress;

// Converts the body of a project or design file of format version 1 (everything after the preview
// picture and the information text) into a current project, record by record: the old project
// record, the media records, the template page record and the page records with their items.
//
// Contract:
// - Every count and length is checked against the bytes left before anything is read or allocated;
//   a damaged file ends Run with claFormatException or claIOException, never a crash or a hang.
// - A read fault ends the read: Run throws, and what was converted before stays in the project.
//   A conversion fault of one item (an old record lacking a key its kind requires, a picture that
//   does not decode) skips that item only; SkippedItems and FirstSkipReason tell it once at the end.
// - Old page ids translate through one map. A reference to a page whose record comes later in the
//   file takes the id that page will receive; a reference to a page the file never holds ends as 0
//   (no page) once the whole file was read, in Finish.
// - Every write is a plain assignment: nothing reaches an undo journal, nothing is marked changed.
// - Runs on any one thread; touches only the project it was given, which no window shows meanwhile.
//
// Use: Run, then Finish whether Run threw or not (Finish settles references and raises the load
// events of what was converted, so the partial project is as sound as the whole one).
class claOldImport {
 public:
  claOldImport(claBinaryStream& stream, claProject& project, bool design);
  ~claOldImport();
  claOldImport(const claOldImport&) = delete;
  claOldImport& operator=(const claOldImport&) = delete;

  // Reads the old project record, the media and the pages. `progress` (may be null) counts records.
  void Run(claPerformProgress* progress = nullptr);
  void Finish();

  qsizetype SkippedItems() const { return mSkipped; }
  const QString& FirstSkipReason() const { return mFirstSkipReason; }

  // --- The id maps: an old media file name (any letter case) to its key, 0 when no record had it;
  // an old page id to the new one (1 and 2 swap places), 0 for ids below 1.
  qint64 GetMediaId(const QString& name) const;
  qint64 GetPageId(qint64 oldId);

  // --- Conversions, public for their tests. Keys are prefix + fixed key text.
  void ImportMetaTags(claDynamicVariables& target, const QString& targetPrefix, const claDynamicVariables& source,
                      const QString& sourcePrefix);
  void ImportBackground(claDynamicVariables& target, const QString& targetPrefix, const claDynamicVariables& source,
                        const QString& sourcePrefix, bool enabled);
  void ImportBorder(claDynamicVariables& target, const QString& targetPrefix, const claDynamicVariables& source,
                    const QString& sourcePrefix);
  void ImportPadding(claDynamicVariables& target, const QString& targetPrefix, const claDynamicVariables& source,
                     const QString& sourcePrefix);
  void ImportFont(claDynamicVariables& target, const QString& targetPrefix, const claDynamicVariables& source,
                  const QString& sourcePrefix);
  void ImportLinkEffects(claDynamicVariables& target, const QString& targetPrefix, const claDynamicVariables& source,
                         const QString& sourcePrefix, bool font, bool background, bool border, bool padding,
                         bool picture);
  // The version-1 text markup in the run format: every run gains "z" and "t" attributes with the
  // given numbers, every old link field becomes a current link value.
  QString ConvertTextData(const QString& markup, qint64 lineSpacing, qint64 textType, qint64 listIndent,
                          qint64 listPictureId);

  // One old item record converted into a new item, unattached; throws what the conversion throws.
  std::unique_ptr<claPageItem> ConvertItem(const claDynamicVariables& old);

  // A name that may become a file name: control characters dropped, "/" and "\" as "_", no ".."
  // and no leading full stop; `fallback` when nothing is left.
  static QString SafeName(const QString& name, const QString& fallback);

 private:
  void Media(claMedia& media);
  void Page(bool isTemplate);
  void AlignmentGuide(claPageArea& area);
  void PageItem(claPageArea& area);
  std::unique_ptr<claDynamicVariables> ReadRecord();
  void Yield(claPerformProgress* progress);
  // The store's SetSave without the variant-set rule (the import's thread has none): `key` takes
  // the source's value of `sourceKey`, or keeps its own when the source lacks it; a `key` that
  // `target` does not hold throws, as the new objects' constructors must have made every key.
  // Most old records hold few of the keys asked for, so an absent one costs one look in each store.
  static void Copy(claDynamicVariables& target, QStringView key, const claDynamicVariables& source,
                   QStringView sourceKey);

  void ImportRectangle(claDynamicVariables& d, const claDynamicVariables& old);
  void ImportCounter(claDynamicVariables& d, const claDynamicVariables& old);
  void ImportCode(claDynamicVariables& d, const claDynamicVariables& old);
  void ImportLine(claDynamicVariables& d, const claDynamicVariables& old);
  void ImportMedia(claDynamicVariables& d, const claDynamicVariables& old);
  void ImportMenu_2(claDynamicVariables& d, const claDynamicVariables& old);
  void ImportMenuEntry(claDynamicVariables& d, const QString& level, const claDynamicVariables& old,
                       const QString& oldLevel);
  void ImportGallery(claDynamicVariables& d, const claDynamicVariables& old, claItemGallery& gallery);
  void ImportPicture(claDynamicVariables& d, const claDynamicVariables& old);
  void ImportText(claDynamicVariables& d, const claDynamicVariables& old, claItemText& item);
  void ImportHeadline(claDynamicVariables& d, const claDynamicVariables& old, claItemText& item);
  void ImportList(claDynamicVariables& d, const claDynamicVariables& old, claItemText& item);
  void SetText(claItemText& item, const QString& runs);
  QString LinkValue(qint64 oldPage, const QString& newWindow, const QString& fileName, const QString& address);

  void SettleUnreadPages();
  void AddStartPage();
  void RecomputeSubPages();

  claBinaryStream& mStream;
  claProject& mProject;
  bool mDesign;
  qint64 MediaCount = 0;
  QHash<QString, qint64> MediaId;  // case-folded old name -> key
  QHash<qint64, qint64> PageId;    // old id (3 and more) -> new id
  // Ids handed to references before their page's record was read; the record takes it over.
  QHash<qint64, qint64> mPromised;
  QSet<qint64> mPageIds;  // the ids pages and templates took
  qsizetype mSkipped = 0;
  QString mFirstSkipReason;
  bool mFinished = false;
};
