#pragma once

#include <QImage>
#include <QString>
#include <QStringList>
#include <QWidget>
#include <vector>

class QScrollBar;

// What the user chose in the design grid: a built-in layout (0 to 4) or a design file.
struct claDesignChoice {
  bool isFile = false;
  qint64 layout = 0;
  QString file;
};

// The grid of the design chooser: the five built-in layouts as entries 0 to 4, then the design
// files, entry 4 + k showing File[k]. The three lists are parallel and hold a spare entry at
// index 0; the owner fills File and the preview loader's results arrive through the owner on the
// main thread, so the grid only reads them while painting.
//
// Coordinates are the grid's pixels; Bar is the owner's scroll bar beside the grid, whose value
// is the scroll offset. It must be set before the grid first paints.
class claDesigns : public QWidget {
  Q_OBJECT
 public:
  static constexpr int kTile = 111;
  static constexpr int kPitch = 141;
  static constexpr int kRowPitch = 143;
  static constexpr int kHitHeight = 128;
  static constexpr int kSideMargin = 30;
  static constexpr qint64 kBuiltIns = 5;

  explicit claDesigns(QWidget* parent = nullptr);

  qint64 Selected = 0;
  std::vector<QString> File{QString()};
  std::vector<QImage> PreviewPicture{QImage()};
  QStringList Info{QString()};
  QScrollBar* Bar = nullptr;

  // Entries: the built-ins and the files.
  qint64 EntryCount() const { return kBuiltIns + qint64(File.size()) - 1; }
  claDesignChoice GetSelectedItem() const;

  // The layout rule: the left margin that centres the rows of a grid `width` wide, and the rows
  // `entries` take.
  static int LeftMargin(int width);
  static int Rows(int width, qint64 entries);
  // The height the entries need: the first row assumed at 40.
  static int ContentHeight(int width, qint64 entries) { return 40 + kRowPitch * Rows(width, entries); }

  // The entry under a point, or Selected when the point is on none.
  qint64 GetDesignOfPosition(int x, int y) const;
  // Shows, hides and ranges Bar for the current entries; the grid takes the bar's place when all fit.
  void UpdateBar();

 Q_SIGNALS:
  // After every mouse press, with Selected already updated, whether or not it hit an entry.
  void Change();
  void DoubleClick();

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;

 private:
  // The top of the first row, in grid pixels at scroll offset `v`.
  int FirstRowTop(int v) const;
  // Calls `place(entry, left, top)` for every entry in order by the layout rule.
  template <typename F>
  void Place(int top, F&& place) const;
  QString Label(qint64 entry) const;
  QImage Picture(qint64 entry) const;
};
