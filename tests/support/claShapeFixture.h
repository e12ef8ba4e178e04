#pragma once

// A page of shapes, link areas and buttons for the tests and the benchmark of those items: every
// shape kind, every template of the data folder and a missing one, every link-area figure with its
// link on and off, and buttons with and without a link. Ids come from the project's counter, so a
// fresh project gives the same page every time.
#include <QString>
#include <QtGlobal>
#include <vector>

class claPage;
class claPageArea;
class claPageItem;
class claProject;

class claShapeFixture {
 public:
  struct Page {
    claPage* page = nullptr;
    claPageArea* area = nullptr;
    claPage* target = nullptr;  // the page the links lead to
    std::vector<claPageItem*> shapes;
    std::vector<claPageItem*> linkAreas;
    std::vector<claPageItem*> buttons;
  };
  // The page on an area of `width`; the items are laid out in rows of cells 150 x 110.
  static Page Build(claProject& project, qint64 width = 980);

  // `count` items on one area, shapes of every kind and a template, link areas and buttons in
  // turn: the page of the export benchmark.
  static claPage* BuildMany(claProject& project, int count);

  // Adds an item of `type` ("Shape", "LinkShape", "Button") at the given box to the area's first
  // space, with an id of the project's.
  static claPageItem* Add(claProject& project, claPageArea& area, const QString& type, qint64 left, qint64 top,
                          qint64 width, qint64 height);
};
