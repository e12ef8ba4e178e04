#pragma once

#include "claPageItem.h"

#include <QByteArray>
#include <QImage>
#include <QString>
#include <Qt>
#include <atomic>
#include <exception>
#include <functional>
#include <memory>
#include <vector>

class claHtmlTextEditCallGetHtml;
class claStyle;
class claStyledText;
struct claStyledTextLayout;
struct claStyledTextPieces;
class claTextEdit;
class claUndoManager;

// The page item that holds rich text. The text lives in two forms: the run format under the key
// "Text" (what is saved and copied with the record) and a claStyledText built from it on first use
// (what is drawn, edited, searched and exported). Initialize builds the object; saving (with the
// canvas editor) and ClearBuffer write it back.
//
// The user edits the text in place, on the canvas with the item's own caret, keys and typing undo,
// or in the web text editor laid over the item (the host's UseOldTextEditor chooses; an edit keeps
// the way it began in until it ends). The export writes the text as HTML or, with
// "RenderAsPicture", as a PNG of the drawn text.
class claItemText : public claPageItem {
 public:
  ~claItemText() override;

  // The text of a new item: one placeholder paragraph in the default style, and its characters.
  static const QString& DefaultText();
  static const QString& DefaultPlainText();
  // The private clipboard flavour of styled runs: the run format of the copied runs as UTF-8.
  static const QString& StyledTextMimeType();

  claStyledText& Text() const { return *mText; }
  // Builds the styled text from "Text" unless it is built, keeping the selection.
  void Initialize();
  // Makes the text ready for the export of the pages that show it, which then only read it: the
  // styled text built (Initialize) and flattened for the export (claStyledText::PrepareExport).
  // A failure is kept and thrown by the export of the first page that meets the text, so that the
  // pages before it are written as they would be otherwise; a later PrepareExport tries again.
  // Takes no answer from the web text editor (a build takes it in its first pass).
  void PrepareExport();
  // The text as prepared for the export; null while it is not (or no longer) prepared.
  const claStyledText* PreparedText() const;
  // While one lives on a thread, the text items exported there only read what PrepareExport made
  // (a site build's pages, whose texts were all prepared ahead): a text that reaches its page
  // unprepared is a fault of the build and fails it. Without one an item exported on its own
  // prepares itself, taking the web text editor's text first when it is open there.
  class PreparedExportScope {
   public:
    PreparedExportScope();
    ~PreparedExportScope();
    PreparedExportScope(const PreparedExportScope&) = delete;
    PreparedExportScope& operator=(const PreparedExportScope&) = delete;

   private:
    bool mBefore;
  };
  // A build about to export `items` builds their styled texts first, on every processor, and
  // prepares them for the export (PrepareExport): each text is made from its own key alone, so
  // the texts come out exactly as the export's one by one would make them, and the pages then
  // find them built. Items being edited are left to the build's own thread, and so is a text
  // whose building fails.
  // `meanwhile` runs on the calling thread while the others build texts, then it helps them; it
  // must touch none of the texts. What it throws comes out once every text thread has ended.
  static void PrepareForExport(const std::vector<claItemText*>& items, const std::function<void()>& meanwhile = {});
  // The texts of `items` nobody has built yet, and that are not being edited: a build that builds
  // them may let them go again once their pages are written (ReleaseBuilt).
  static std::vector<claItemText*> NotBuilt(const std::vector<claItemText*>& items);
  // Lets go of the runs built from the key of each of `items`, which NotBuilt named before the
  // build built them and which nothing edited since, and of what measuring and laying them out
  // made: the key still holds the text, and the next use builds and measures the runs again. A
  // large site's texts, all built at once (or all measured by the fit of an open), would otherwise
  // stay in memory to the end of the build and after it.
  static void ReleaseBuilt(const std::vector<claItemText*>& items);
  // What ReleaseBuilt lets go of, taken out of the items and not yet freed: reachable from no item
  // any more, so it may be freed on any thread while the build goes on (freeing a window's runs
  // took a good part of the build's own thread).
  struct Released {
    Released();
    Released(Released&&) noexcept;
    Released& operator=(Released&&) noexcept;
    ~Released();
    std::vector<std::unique_ptr<claStyle>> runs;
    std::vector<QString> texts;
    std::vector<QImage> pictures;
    std::vector<std::unique_ptr<claStyledTextPieces>> pieces;
    std::vector<std::unique_ptr<claStyledTextLayout>> layouts;
  };
  static Released TakeBuilt(const std::vector<claItemText*>& items);

  // --- Canvas drawing state.
  QImage BufferText;
  qint64 LastWidth = 0;
  qint64 LastHeight = 0;

  // --- In-canvas editing.
  // Edits in the open typing group; 0 when none is open.
  qint64 TypingUndoCount = 0;
  qint64 DragSelFrom = 0;
  qint64 DragSelTo = 0;
  // Caret movement over the lines of the last layout and the word pieces of the caret's run.
  qint64 GetNextLineStart(qint64 p);
  qint64 GetLastLineStart(qint64 p);
  qint64 GetLastLine(qint64 p);
  qint64 GetNextLine(qint64 p);
  qint64 GetLastWord(qint64 p);
  qint64 GetNextWord(qint64 p);
  // Before and after each typed edit: a group of up to 11 edits is one undo step whose record
  // always holds the text after the group's latest edit.
  void SaveUndoTyping1();
  void SaveUndoTyping2();
  // Where the keyboard's modifiers are read while a key is handled; tests set their own.
  using ModifierSource = Qt::KeyboardModifiers (*)();
  static void SetModifierSource(ModifierSource source);

  // --- The web text editor.
  // True from the moment a build asks the web text editor for the text until the text arrived.
  std::atomic<bool> HtmlFieldSendingText{false};
  // The editor's answer, on the main thread: the whole text in the run format with the markers
  // "#chr13#" and "#chr9#" for carriage return and tab. With `quit` the editing ends.
  void HandOverText(const QString& payload, bool quit);
  // How long a build or the end of an edit waits for the editor's answer before it goes on with
  // the stored text (milliseconds).
  static int HandOverWait();
  static void SetHandOverWait(int milliseconds);
  // A build or a save meets the item open in the web text editor: fetch its text, waiting a
  // bounded time; without an answer the stored text stands and the editing ends.
  void FetchEditorText();
  // Whether the item is being edited in the web text editor (the way its editing began).
  bool EditedInWebEditor() const { return Edit && mEditMode == EditMode::Web; }
  // Canvas editing: copies the groups named in `groups` ("TextType", "Link", "Size", ...) of the
  // selection record onto the selected runs as one undo step, whose one TEXT record restores the
  // whole text and the selection; the next keystroke starts a typing step of its own. `paragraph`
  // as the rich text's SetStyleOfSelection takes it. No group: nothing is written or recorded.
  void ApplySelectionStyle(const QStringList& groups, bool paragraph);

  // --- The rendered-text cache of the export, shared by every item of the program run: a picture
  // per text, pixel size and scale, the least recently used going first beyond the bound.
  static constexpr int kRenderCacheLimit = 32;
  static QImage CachedRender(const QByteArray& textDigest, int width, int height, double scale);
  static void StoreRender(const QByteArray& textDigest, int width, int height, double scale, const QImage& picture);
  static int RenderCacheCount();
  static void ClearRenderCache();

 protected:
  claItemText();

  const claPropertyTable& Event_Table() const override;

  void Event_Construct() override;
  std::unique_ptr<claPageItem> Event_Duplicate(claProject* project, claMedia* source, claMedia* target) override;
  void Event_Export(claHtmlFile& file, claCreateWebsite& website, qint64 contentWidth, qint64 contentHeight) override;
  bool Event_EditActivate(int x, int y) override;
  bool Event_EditDeactivate(int x, int y) override;
  void Event_Update(claGraphics& g, qint64 x, qint64 y, qint64 width, qint64 height, bool printing) override;
  void Event_CalculateMinMax() override;
  claMeasureMemo::Keep Event_MeasureInputs(claMeasureMemo::Inputs& inputs) override;
  void Event_BuildPropertiesSelected(claPropertySections* properties) override;
  void Event_ItemBuildProperties(claPropertySections* properties) override;
  void Event_MouseMove(int x, int y) override;
  void Event_MouseExit() override;
  bool Event_KeyDown(const QString& key) override;
  void Event_SetBase(claProject* project) override;
  bool Event_MenuEditSelectAll() override;
  bool Event_MenuEditDeselectAll() override;
  void Event_EnableMenuItems() override;
  bool Event_MenuEditClear() override;
  bool Event_MouseDown(int x, int y) override;
  void Event_MouseDrag(int x, int y) override;
  bool Event_MenuEditCopy() override;
  bool Event_MenuEditCut() override;
  bool Event_MenuEditPaste() override;
  void Event_Save(bool design) override;
  void Event_UseMedia(claUsedMedia* used) override;
  bool Event_IsEditable() override { return true; }
  void Event_DoubleClick(int x, int y) override;
  void Event_Load(bool design) override {}
  void Event_DropObject(const QMimeData* drag, int action) override;
  bool Event_DragOver(int x, int y, const QMimeData* drag, int action) override;
  bool Event_DragEnter(const QMimeData* drag, int action) override;
  void Event_FillDragItem(QMimeData* drag) override;
  bool Event_MenuEditPasteAndMatchStyle() override;
  QString Event_GetSearchIndexContent() override;
  void Event_DragExit(const QMimeData* drag, int action) override;
  void Event_ItemClearBuffer() override;
  bool Event_ApplyText(const QString& styledText, qint64 selFrom, qint64 selTo) override;

 private:
  friend class claPageItem;
  enum class EditMode { None, Canvas, Web };

  claUndoManager* Journal() const;
  void WriteBack();
  // The frame of every text-changing command: one named undo step around `work`.
  void ChangeText(const char* stepKey, const std::function<void()>& work);
  void Edited();
  void TypeEdit(int kind, const QString& key);
  // No answer came from the web text editor: the stored text stands and the journal is freed.
  void HandOverTimedOut();
  void ExportPicture(claHtmlFile& file, claCreateWebsite& website, qint64 contentWidth, qint64 contentHeight);
  // The text's export failed to be prepared: what the export of its page throws.
  std::exception_ptr mPrepareFailure;

  std::unique_ptr<claStyledText> mText;
  // The text as the runs wrote it when they were built from the key, or last written back.
  QString mBuiltText;
  // Runs built for an export alone leave mBuiltText to be made when it is asked for (BuiltText):
  // written out for every text of a site's build, it was a quarter of the texts' building, and
  // the build lets go of most of them again untouched. Meanwhile mBuiltText holds the key they
  // were built from; the selection they were built with.
  bool mBuiltTextLater = false;
  qint64 mBuiltFrom = 0, mBuiltTo = 0;
  // mBuiltText, made from the key as Initialize makes the runs where it was left for later.
  const QString& BuiltText();
  // Initialize, with mBuiltText left for later when `later`.
  void BuildRuns(bool later);
  std::unique_ptr<claHtmlTextEditCallGetHtml> mCallGetHtml;
  EditMode mEditMode = EditMode::None;
  // The journal's change count after the open typing group's record.
  quint64 mTypingChange = 0;
  // The open typing group grew the frame after its newest text record.
  bool mTypingGrew = false;
  // The requests that end a web edit and their answers, shared with the timers that wait for them,
  // which outlive neither the answer nor the item.
  struct HandOverState {
    claItemText* item = nullptr;
    quint64 quitAsked = 0;
    quint64 quitAnswered = 0;
  };
  std::shared_ptr<HandOverState> mHandOver;
};
