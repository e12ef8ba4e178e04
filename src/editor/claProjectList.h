#pragma once

#include "claTextFieldSelectAll.h"

#include <QHash>
#include <QImage>
#include <QLineEdit>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <functional>
#include <vector>

class QScrollBar;
class claPage;
class claPageArea;
class claPageTree;
class claProject;
class claProjectList;

// What a row of the list is named by: an entry id (page, template page, area template), or a
// group key for a headline: "" the project, "pagetemplate" and "pagearea" the two template groups.
// Read as a number, a group key is 0, the project entry.
struct claListKey {
  qint64 id = 0;
  QString group;
  bool isGroup = false;

  static claListKey Entry(qint64 id) { return {id, QString(), false}; }
  static claListKey Group(const QString& key) { return {0, key, true}; }
  qint64 Id() const { return isGroup ? 0 : id; }
  bool IsNone() const { return !isGroup && id == 0; }
  bool operator==(const claListKey& o) const { return isGroup == o.isGroup && id == o.id && group == o.group; }
  bool operator!=(const claListKey& o) const { return !(*this == o); }
};
size_t qHash(const claListKey& key, size_t seed = 0);

// The inline rename field of the project list. Return or a focus loss ends the edit and writes the
// name when it passes the naming rules of its entry; Escape gives the edit up.
class claProjectListField : public claTextFieldSelectAll {
  Q_OBJECT
 public:
  explicit claProjectListField(QWidget* parent = nullptr);

  claPage* Page = nullptr;
  claPage* TemplatePage = nullptr;
  claPageArea* TemplateArea = nullptr;
  claProjectList* ParentProjectList = nullptr;
  bool TextChanged = false;

  void StartEdit();
  // Ends the edit: a changed text that passes the entry's naming rules is written as one undo
  // step; a refused one beeps and writes nothing. Answers whether a name was written.
  bool StopEdit();
  void CancelEdit();
  // The text the field starts with for `page`: the name, with the file suffix for a plain page.
  static QString EditText(const claPage& page);

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;

 private:
  void Finish();
  bool mEnding = false;
};

// The tree at the left of a document window: the project headline, the page tree below the start
// page, the template pages and the area templates under their group headlines.
//
// The list keeps no document data. Every layout reads the project anew through the project's page
// tree index and records where each row lies; hit tests, drags and drops read those records, so a
// position always names what the user saw last. Only the rows in view are drawn, but every row's
// position is recorded, and positions are found by binary search, so a paint of a large open tree
// costs about as much as one of a small tree.
class claProjectList : public QWidget {
  Q_OBJECT
 public:
  static constexpr int kRowHeight = 36;
  static constexpr int kHeadlineHeight = 24;
  static constexpr int kIndent = 10;

  explicit claProjectList(QWidget* parent = nullptr);
  ~claProjectList() override;

  claProject* Project() const { return mProject; }
  void SetProject(claProject* project);
  void SetField(claProjectListField* field);
  claProjectListField* Field() const { return mField; }
  void SetBar(QScrollBar* bar);
  // The document's file, for the references of dropped files; empty while never saved.
  std::function<QString()> ProjectFile;

  qint64 ListId = 0;

  // --- Selection.
  // Selects `id` (the project entry when it names nothing), opens the branches above it and shows
  // it in the editor. `rebuild` first clears stale sub-page marks.
  void Show(qint64 id, bool rebuild);
  // The canvas shows the object of `id` (0: the project entry) by another way than the list (an
  // undo, a find): the list highlights it, opening the branches above it, and tells Change; it
  // does not ask the canvas again.
  void Follow(qint64 id);
  void SetSelection(qint64 id, bool force);
  void CallChange(bool deselectAreas, bool updatePanels);
  // The list changed the project: stamps its modification date and tells the window.
  void CallEditItem();

  // --- Tree queries.
  // 1 for a top page, one more per step down; 0 for an id that names no page. Parent links that
  // form a loop end the walk.
  qint64 GetPageLevel(qint64 id) const;
  // The page after `id`'s branch: its next sibling or the next sibling of its nearest ancestor
  // that has one; 0 when none.
  qint64 GetNextPage(qint64 id) const;
  // The nearest earlier sibling of `id`, or the start page when it has none.
  qint64 GetPreviousPage(qint64 id) const;
  // Whether `id` has pages below it by their parent links (the disclosure triangle).
  bool EntryHasWidget(qint64 id) const;
  bool IsWidgetOpen(const claListKey& key) const;
  void SetWidgetOpen(const claListKey& key, bool open);
  // Clears "HasSubPages" of every page but the start page that has no sub-page, journaled.
  void CorrectHasSubPage();
  // The entry drawn just above the selection at the last layout; 0 when none.
  qint64 GetPreviousEntryDrawOrder() const;
  // Whether the list has been laid out (painted) at least once since its project was set.
  bool HasLayout() const { return mLaidOut; }
  int GetHeight();

  // --- Hit tests on the last layout; `y` in the list's coordinates.
  claListKey GetIdFromPosition(int y, bool between, bool into) const;
  claListKey GetIdWidgetClick(int x, int y) const;
  int RowTop(const claListKey& key) const;  // -1 when not laid out
  int RowTextX(const claListKey& key) const;
  QRect RowRect(const claListKey& key) const;  // the whole row; null when not laid out

  // --- Drop rules and conversions; `DragId` is the entry being moved (0: a file drop).
  bool GetDropIntoAllowedPage(const claListKey& target) const;
  bool GetDropAllowedPage(const claListKey& target, qint64& level) const;
  bool GetDropAllowedTemplatePage(const claListKey& target) const;
  bool GetDropAllowedTemplateArea(const claListKey& target) const;
  qint64 GetDropAfterFromPageLevel(qint64 id, qint64 level) const;
  qint64 GetParentIdFromPageLevel(qint64 id, qint64 level) const;

  // --- Drag state, idle at 0, false, 0, -1.
  qint64 DragId = 0;
  bool DropInto = false;
  claListKey DropAfter;
  qint64 DropLevel = -1;

  // The drag handlers, in list coordinates (the widget's mouse events call them).
  bool MouseDown(int x, int y, bool contextual);
  void MouseDrag(int x, int y);
  void MouseUp(int x, int y);
  void DoubleClick(int x, int y);
  // Carries out the drag state as a move; false when it moved nothing (no undo step then).
  bool CarryOutMove();
  // File drags: the paths of the dropped items (local files only).
  bool DragOverFiles(int x, int y);
  void DragExitFiles();
  // Makes alias pages of `paths` at the designated drop; answers how many were made.
  int DropFiles(const QStringList& paths);

  // Lays the list out for the current scroll offset and records every row; paints nothing.
  void Layout();
  // Paints the rows in view into `painter` (the widget's paint event calls it).
  void PaintRows(QPainter& painter, const QRect& clip);
  // A picture of the list's kind `name` (drawn once, kept for the run).
  static QImage Picture(const QString& name);
  // The whole label of the row at `at` (the list's coordinates) when the last layout shows it
  // shortened, the text of its tooltip; empty when the row shows it whole or there is no row.
  QString LabelTipAt(QPoint at) const;

 Q_SIGNALS:
  void Change();
  void EditItem();

 protected:
  bool event(QEvent* event) override;
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dragMoveEvent(QDragMoveEvent* event) override;
  void dragLeaveEvent(QDragLeaveEvent* event) override;
  void dropEvent(QDropEvent* event) override;

 private:
  // ListId becomes `id` (0 when it names nothing), with the branches above it open.
  void Select(qint64 id);
  struct Row {
    claListKey key;
    int y = 0;  // unscrolled
    int height = 0;
    int level = 0;
    int widgetX = -1;  // -1: no triangle
    int textX = 0;
    int kind = 0;  // 0 headline, 1 page, 2 template page, 3 area template
    size_t position = 0;  // in the page list, for pages
  };
  void SetStatus(const claListKey& key, bool open);
  // What the layout depends on: the tree's ids and parents in page-list order, the template
  // lists and the open branches. Equal signatures give equal layouts.
  quint64 LayoutSignature() const;
  void ResetDrag();
  int ScrollOffset() const;
  // A row's label: its whole text, and the box, font and shortening it is drawn with.
  struct Label {
    QString text;
    QRect box;
    QFont font;
    Qt::TextElideMode elide = Qt::ElideMiddle;
    QString Shown() const;  // the text as the box shows it
  };
  Label LabelOf(const Row& row, int top) const;
  void DrawEntry(QPainter& g, const Row& row, int top);
  void DrawHeadline(QPainter& g, const Row& row, int top);
  // Index of the row holding unscrolled `y`; -1 when none.
  int RowAt(int y) const;
  const Row* RowOf(const claListKey& key) const;
  // Whether `id` is `ancestor` or below it, by a bounded walk up the parent links.
  bool IsAtOrBelow(qint64 id, qint64 ancestor) const;
  claPage* PageOfId(qint64 id) const;

  claProject* mProject = nullptr;
  QPointer<claProjectListField> mField;
  QPointer<QScrollBar> mBar;
  QHash<claListKey, bool> mWidgetStatus;
  quint64 mStatusGeneration = 0;
  quint64 mLayoutSignature = 0;
  const claPageTree* mPaintTree = nullptr;
  std::vector<Row> mRows;
  QHash<claListKey, int> mRowIndex;
  std::vector<qint64> mDrawedOrder{0};
  int mLayoutOffset = 0;
  bool mLaidOut = false;
  int mStartX = 0;
  int mStartY = 0;
  bool mPressed = false;
};
