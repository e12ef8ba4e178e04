#pragma once

#include "claPropertyEdit.h"

#include <QImage>
#include <QPoint>
#include <vector>

// The value editor of a setting with a fixed list of choices: a popup field showing the caption
// of the current choice, and a menu of all choices at the row. Only a choice that differs from the
// stored value is written.
class claPropertyEditPopup : public claPropertyEdit {
 public:
  struct MenuRow {
    QString text;         // "-" for a separator
    claValue tag;         // the stored value
    bool hasTag = false;  // false for a separator
    QImage icon;
    bool enabled = true;
    bool checked = false;  // recomputed at every opening
  };

  claPropertyEditPopup(claDynamicVariables* record, const QString& caption, const QString& key, claProject* project,
                       const QString& checkBoxKey, bool variantAware);

  const QString& Value() const { return mValue; }
  void AddRow(const claValue& value, const QString& caption, const QImage& icon = QImage(), bool enabled = true);
  void AddSeperator();
  std::vector<MenuRow>& Menu() { return mMenu; }
  const std::vector<MenuRow>& Menu() const { return mMenu; }

  // The caption the closed field shows: the first row matching the stored value, else the first.
  QString CurrentCaption() const;
  // Marks the matching rows (the first row when none matches).
  void MarkRows();
  // Writes a chosen row when its value differs from the stored one; answers whether it wrote.
  bool Choose(qsizetype row);

 protected:
  // Before anything of a newly chosen row is written: false drops the choice (nothing is
  // written, no undo step opens); `stored` is what the key then takes, the row's value unless
  // changed here.
  virtual bool PrepareChoice(const claValue& value, claValue& stored);
  // A newly chosen value was written; true makes the editor write the previous value back.
  virtual bool PopupAction(const claValue& value);
  // Before the rows are marked and the menu opens; subclasses may rebuild the rows here.
  virtual void OpenMenu();
  // Shows the menu at a screen point and answers the chosen row's index, or -1.
  virtual qsizetype ExecMenu(const QPoint& screenPoint);

  void Update(QPainter& g, int x, int y, int width, int height) override;
  bool MouseDown(int x, int y) override;
  bool HasValueMq() override;
  void RemoveValueMq() override;

 private:
  bool Matches(const MenuRow& row) const;
  int EstimateMenuWidth() const;

  std::vector<MenuRow> mMenu;
  QString mValue;
};
