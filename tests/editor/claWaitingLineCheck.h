#pragma once

// What a sheet's waiting line must show: every held command by its caption, the text wrapped
// inside the line and the line inside its sheet, as the label draws it.
#include <QFontMetrics>
#include <QLabel>
#include <QStringList>
#include <QWidget>
#include <gtest/gtest.h>

#include <limits>

inline void ExpectWaitingLineNamesAll(const QWidget& sheet, const QLabel& line, const QStringList& captions) {
  ASSERT_TRUE(line.isVisible()) << "the sheet says what waits";
  for (const QString& caption : captions)
    EXPECT_TRUE(line.text().contains(caption)) << caption.toStdString() << " missing in " << line.text().toStdString();
  const QRect drawn = QFontMetrics(line.font())
                          .boundingRect(QRect(0, 0, line.width(), std::numeric_limits<int>::max() / 2),
                                        (line.wordWrap() ? Qt::TextWordWrap : 0) | int(line.alignment()), line.text());
  EXPECT_LE(drawn.width(), line.width()) << "the line runs out of its label: " << line.text().toStdString();
  // The height as the label lays its text out (its own measure, which its paint follows).
  const int needed = line.wordWrap() ? line.heightForWidth(line.width()) : QFontMetrics(line.font()).height();
  EXPECT_LE(needed, line.height()) << "the line's text is cut below: " << line.text().toStdString();
  const QRect inSheet(line.mapTo(&sheet, QPoint(0, 0)), line.size());
  EXPECT_TRUE(sheet.rect().contains(inSheet)) << "the line lies outside its sheet";
}
