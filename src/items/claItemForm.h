#pragma once

#include "claPageItem.h"

#include <QString>
#include <QStringList>
#include <memory>
#include <vector>

class claButton;
class claCaptcha;
class claEffects;
class claFont;
class claFormElement;
struct claFormFieldLists;
class claFormFields;
class claLink;
class claPrivacy;
class claPropertyRows;
class claRecaptchaUpdateWarning;
class claUndoManager;

// A web form on a page: an ordered list of form elements (slot 0 always empty) and the settings of
// the whole form (what the site does with the entries, recipient and SMTP access, send button,
// captcha, privacy opt-in, texts after sending, looks of labels, fields, links and button).
//
// The elements live as objects while the form lives and as two keys of its record whenever the
// record is saved, journaled or switched between variant sets: "ElementTypes" (kind names joined
// by a blank) and "ElementData" (the elements' records, each followed by the 16 characters blank,
// CR, "#!DELEMITER!#", CR, except the last). The reader takes each record by the length its own
// entries give and then expects the separator, so a note or an option holding the separator's
// text neither splits nor shifts the list.
//
// In-place editing (Edit): the project's undo journal is locked from EditActivate to
// EditDeactivate; leaving after a change stores the whole list in one step "UndoModification".
// Main thread, except Load/Save and the export, which run on the thread that owns the project.
class claItemForm : public claPageItem {
 public:
  ~claItemForm() override;

  std::vector<std::unique_ptr<claFormElement>> Element;
  bool ItemEdited = false;
  std::unique_ptr<claFont> DisplayFont;
  qint64 DragSpace = 0;
  qint64 DragDontDraw = 0;
  QString LastDragItemId;
  std::unique_ptr<claEffects> Effects;
  std::unique_ptr<claCaptcha> Captcha;
  std::unique_ptr<claRecaptchaUpdateWarning> RecaptchaUpdateWarning;
  claFormElement* SelectedElement = nullptr;  // one of Element, or none
  std::unique_ptr<claFont> TextFont;
  std::unique_ptr<claLink> SentLink;
  std::unique_ptr<claButton> Button;
  std::unique_ptr<claPrivacy> Privacy;
  std::unique_ptr<claFont> LinkFont;
  std::unique_ptr<claEffects> LinkEffects;
  qint64 PrivacyHeight = 0;
  std::unique_ptr<claFormFields> Fields;

  // Number of elements (the list's slots 1 to Count()).
  qint64 Count() const { return qint64(Element.size()) - 1; }
  // Appends `element` and makes the form its Parent.
  claFormElement* Append(std::unique_ptr<claFormElement> element);
  void Insert(qint64 position, std::unique_ptr<claFormElement> element);
  void DeleteElement(qint64 position);
  void ClearElements();

  // --- Storage.
  // The list into "ElementTypes" and "ElementData" through the editing path (journaled, variant
  // set aware); keys that already hold the same text are not written again.
  void SaveContent();
  // The list from the two keys. A record that cannot be read throws claFormatException naming the
  // element; a kind name that is none of the six skips its own record only.
  void LoadContent();
  // Converts the old list "Elements" (lines ending in LF, fields by character 11).
  void ImportContent();
  qint64 GetNewFormElementId();
  void ClearNotExistingEmailElements();
  // Whether the list is one of the two built-in sets by its names (German or English); reads only.
  bool IsDefaultContent() const;
  // Whether the labels (and the newsletter's texts and salutation options) are still the built-in
  // texts of one of the program's languages, so renewing them loses nothing the user wrote.
  bool HasDefaultTexts() const;

  // --- Drawing and layout (claItemForm_Draw.cpp).
  // A greedy wrap of `text` at blanks, also after ":" and "/", measured with g's font; the first
  // line starts after `indent`. At least one line.
  static QStringList CalculateTextLines(const QString& text, qint64 width, qint64 indent, claGraphics& g);
  // The list position under the canvas point, 0 for none; during an own drag, the position in
  // front of which the dragged element would land.
  qint64 GetIndexFromMousePosition(qint64 x, qint64 y) const;
  void CheckCursor(qint64 x, qint64 y);

  // --- Editing (claItemForm_Edit.cpp).
  void Edited();
  void CopyToClipboard(qint64 position);
  void PasteFromClipboard(qint64 position);
  // The lowest n whose default name no element carries (letter case ignored).
  qint64 LowestFreeDefaultNumber() const;
  static QString DefaultName(qint64 n);
  static QString DefaultDisplayName(qint64 n);
  // Whether the journal is locked by this form's edit mode.
  bool HoldsUndoLock() const { return mUndoLockHeld; }

  // --- Export (claItemForm_Export.cpp, the build's thread).
  // The element names as the export writes them, by list position (slot 0 empty): only letters,
  // digits, "_" and "-", unique in the form whatever the letter case, and none of the names the
  // mail script keeps for itself.
  std::vector<QString> ExportNames() const;
  // The privacy opt-in's check box and text with the privacy link; in the script copy it refills
  // the visitor's tick and shows the script's error mark.
  QString ExportPrivacy(claHtmlFile& html, claCreateWebsite& website, bool scriptCopy);
  // The class of the form's links with a rule per link state, resolved on copies of the styles.
  QString ExportLinkStyle(claHtmlFile& html, claCreateWebsite& website);
  // Fills the mail script's markers in one pass over `script`; a value is never searched again.
  static QString FillScript(const QString& script, const std::vector<std::pair<int, QString>>& values);

  // What the form's upload fields offer a visitor, from its settings, and the limits the mail
  // script keeps of them, all in this one place: the bounds of one file, of the files of a field
  // and of one post's files; what one address may send in an hour, a day and over the days the
  // files are kept; what all visitors may send in an hour and a day; and the room the form keeps
  // for its files. One post at its largest fits an address's hour; the site's caps and the room
  // hold kUploadAddresses addresses' worth, so that no few addresses close the form's uploads.
  // The build writes them into the site's limits table (claServerKit::LimitsTable).
  static constexpr qint64 kUploadFileBytes = 10 * 1024 * 1024;  // one file
  static constexpr qint64 kUploadFieldFiles = 10;               // files of a field that takes several
  static constexpr qint64 kServerDefaultFiles = 20;             // PHP's max_file_uploads where no .user.ini is read
  static constexpr qint64 kUploadPostBytes = 24 * 1024 * 1024;  // all files of one post
  static constexpr qint64 kUploadAddresses = 10;                // addresses that together fill a cap
  struct UploadOffer {
    qint64 fields = 0;        // upload fields
    qint64 files = 0;         // files the fields take together
    qint64 postBytes = 0;     // the largest post's files
    qint64 keepDays = 0;      // days the files are kept; 0: for ever
    qint64 addressHour = 0;   // bytes of files one address may send in an hour
    qint64 addressDay = 0;    // ... in a day
    qint64 addressKept = 0;   // ... over keptSeconds
    qint64 keptSeconds = 0;   // the keep time (for ever: ten years)
    qint64 siteHour = 0;      // bytes all visitors may send in an hour
    qint64 siteDay = 0;       // ... in a day
    qint64 room = 0;          // bytes of the form's files kept at once
  };
  UploadOffer Uploads() const;

  // The recipient addresses of old sample projects that loading clears.
  static const QStringList& SampleRecipients();

 protected:
  const claPropertyTable& Event_Table() const override;
  void Event_Construct() override;
  std::unique_ptr<claPageItem> Event_Duplicate(claProject* project, claMedia* source, claMedia* target) override;
  void Event_BuildPropertiesSelected(claPropertySections* properties) override;
  void Event_ItemBuildProperties(claPropertySections* properties) override;
  void Event_ItemClearBuffer() override;
  bool Event_EditActivate(int x, int y) override;
  bool Event_EditDeactivate(int x, int y) override;
  void Event_BuildTools(claTools* tools) override;
  void Event_DropObject(const QMimeData* drag, int action) override;
  void Event_Update(claGraphics& g, qint64 x, qint64 y, qint64 width, qint64 height, bool printing) override;
  void Event_UpdateTop(claGraphics& g, qint64 x, qint64 y, qint64 width, qint64 height, bool printing) override;
  bool Event_MouseDown(int x, int y) override;
  void Event_MouseDrag(int x, int y) override;
  void Event_MouseMove(int x, int y) override;
  void Event_SetBase(claProject* project) override;
  void Event_Save(bool design) override;
  void Event_Load(bool design) override;
  bool Event_IsEditable() override { return true; }
  void Event_ConstructContexualMenu(claContextMenu* base, int x, int y) override;
  bool Event_DragEnter(const QMimeData* drag, int action) override;
  bool Event_DragOver(int x, int y, const QMimeData* drag, int action) override;
  void Event_DragExit(const QMimeData* drag, int action) override;
  void Event_CalculateMinMax() override;
  // The fields' rows, the opt-in and the button are laid out by the drawing.
  bool Event_SizedByDrawing() const override { return true; }
  void Event_EnableMenuItems() override;
  bool Event_MenuEditClear() override;
  bool Event_MenuEditCopy() override;
  bool Event_MenuEditCut() override;
  bool Event_MenuEditDuplicate() override;
  bool Event_MenuEditPaste() override;
  void Event_UseMedia(claUsedMedia* used) override;
  QString Event_GetSearchIndexContent() override;
  void Event_Loaded() override;
  void Event_Export(claHtmlFile& file, claCreateWebsite& website, qint64 contentWidth, qint64 contentHeight) override;
  bool Event_KeyDown(const QString& key) override;

 private:
  friend class claPageItem;
  // The fields (page or script copy), row breaks, opt-in and captcha; the elements' entries go to
  // `lists` when given.
  QString ExportFields(claHtmlFile& html, claCreateWebsite& website, qint64 contentWidth, const QString& labelClass,
                       const QString& breakClass, bool scriptCopy, claFormFieldLists* lists = nullptr);
  QString ExportSendButton(claHtmlFile& html, claCreateWebsite& website);
  // The class of a row of the form's width (the consent's, the captcha's).
  QString WholeRowClass(claCreateWebsite& website) const;
  QString MailScript(claHtmlFile& html, claCreateWebsite& website, qint64 contentWidth, const QString& scriptFile,
                     const QString& formMarkup, const QString& labelClass, const QString& breakClass,
                     const claFormFieldLists& lists);
  claItemForm();
  // The host's PHP settings the mail scripts of forms with upload fields need, once per run: PHP
  // keeps the files of one post of the largest offer of the site's forms, `files` at least.
  static void WriteServerSettings(const QString& path, claCreateWebsite& website, qint64 files);

  // The element rows of the settings panel (claItemForm_Properties.cpp).
  void BuildFormSection(claPropertySections* properties);
  void BuildEmailSection(claPropertySections* properties);
  // A design's texts that are still built-in ones, in the current language.
  void RenewDesignTexts();
  // Outside edit mode the record is the list's truth: an undo, a redo or a switch of variant sets
  // replaces the two keys, and the elements follow them before they are drawn, saved or copied.
  void FollowRecord();
  QByteArray mSyncedData;
  QString mSyncedTypes;
  // The point where the mouse went down in edit mode; a drag takes the element under it.
  qint64 mPressX = -1, mPressY = -1;
  // The position the contextual menu found, carried in its click data.
  qint64 MenuPosition() const;
  void ReleaseUndoLock();
  // Writes the edited elements into the store and grows the frame to them, in the edit's step.
  void StoreEdit();
  bool mUndoLockHeld = false;
  // The in-place edit's one undo step is open: every change of the edit, and the growth it
  // causes, goes into it.
  bool mEditStepOpen = false;
  claUndoManager* mLockedJournal = nullptr;
  void DrawPrivacy(claGraphics& g, qint64 x, qint64 y, qint64 width, qint64 elementsHeight);
};
