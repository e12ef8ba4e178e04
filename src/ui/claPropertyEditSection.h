#pragma once

#include <QString>
#include <memory>
#include <vector>

class QPainter;
class claPropertiesEdit;
class claPropertyElement;

// One titled, collapsible section of the property panel: a header band with a disclosure
// triangle and the title, and below it, while open, its rows (numbered from 1).
//
// Geometry, relative to the section's top T: the header band is 24 high from T - 1; the first row
// begins at T + 27; rows are drawn at left 5 with the section's width - 2; an open section is
// 25 + the rows' heights + 5 high, a closed one 25.
class claPropertyEditSection {
 public:
  explicit claPropertyEditSection(const QString& title);
  ~claPropertyEditSection();
  claPropertyEditSection(const claPropertyEditSection&) = delete;
  claPropertyEditSection& operator=(const claPropertyEditSection&) = delete;

  static constexpr int kHeaderHeight = 25;
  static constexpr int kFirstRowOffset = 27;

  const QString& Title() const { return mTitle; }
  // Whether the last paint had to cut the title short in the header band.
  bool TitleCut() const { return mTitleCut; }
  claPropertiesEdit* Parent() const { return mParent; }
  void SetParent(claPropertiesEdit* panel) { mParent = panel; }

  qsizetype RowCount() const { return static_cast<qsizetype>(mRows.size()); }
  // Row number i, 1-based; none out of range.
  claPropertyElement* Row(qsizetype i) const;
  // Appends a row; the section owns it from now on. Answers the row.
  claPropertyElement* Append(std::unique_ptr<claPropertyElement> row);
  template <class T>
  T* Append(std::unique_ptr<T> row) {
    T* raw = row.get();
    Append(std::unique_ptr<claPropertyElement>(std::move(row)));
    return raw;
  }
  // Appends a plain separator line.
  void AddSeperator();

  // Draws the header and, when open, every row (bringing their Top and Width up to date).
  // Answers the height drawn, which equals GetHeight(open).
  int Update(QPainter& g, int top, int width, bool open);
  int GetHeight(bool open);

  qsizetype Active() const { return mActive; }
  // Carries the focus position over to a rebuilt section of the same content.
  void SetActive(qsizetype row) { mActive = row >= 0 && row <= RowCount() ? row : 0; }
  claPropertyElement* SelectedProperty() const;

  // Gives the focus to row number i when it accepts; a number out of range does nothing.
  void Focus(qsizetype i);
  // Move the focus to the next or previous row that takes it, cycling within the section; every
  // row is asked at most once, so a section without a focusable row leaves everything as it was.
  void FocusNext();
  void FocusPrevious();

  // y from the section's top; x in panel coordinates.
  bool MouseDown(int x, int y);
  void MouseDrag(int x, int y);
  void MouseUp(int x, int y);

  // Ask the panel to repaint later or at once; nothing while no panel shows the section.
  void Invalidate(bool eraseBackground);
  void Refresh(bool eraseBackground);

  std::weak_ptr<const void> LifeToken() const { return mLife; }

 private:
  std::vector<std::unique_ptr<claPropertyElement>> mRows;
  QString mTitle;
  bool mTitleCut = false;
  claPropertiesEdit* mParent = nullptr;
  qsizetype mActive = 0;
  claPropertyElement* mSelectedProperty = nullptr;
  std::weak_ptr<const void> mSelectedLife;
  std::shared_ptr<const void> mLife;
};
