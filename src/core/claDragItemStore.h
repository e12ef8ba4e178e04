#pragma once

#include <QHash>
#include <QList>
#include <QRect>
#include <QSize>
#include <QString>
#include <any>
#include <memory>

class QDrag;
class QMimeData;
class claMedia;

// Parks the objects of a drag inside the program: the drag itself carries only their keys, as
// raw data of the private type "SVTP", and the view that receives the drop takes the objects back
// by key while the drag is still running.
//
// Parked values and the media bytes parked with them in the store's own library are released
// when their drag ends, whatever its outcome: those of a cancelled drag would otherwise stay alive
// until some later drop, and the bytes of every dragged clip for the rest of the run. A drop
// copies what it takes while the drag still runs.
class claDragItemStore {
 public:
  claDragItemStore();
  ~claDragItemStore();
  claDragItemStore(const claDragItemStore&) = delete;
  claDragItemStore& operator=(const claDragItemStore&) = delete;

  claMedia& Media() const { return *mMedia; }

  // Parks `value` under a new key "SolvantoDragItem<n>" and returns the key.
  QString AddItem(std::any value);
  // The value parked under `key` (letter case ignored); empty when there is none.
  std::any GetItem(const QString& key) const;
  void RemoveItem(const QString& key);
  qsizetype Count() const { return mStore.size(); }

  // Runs the drag (returns once the user dropped or cancelled), then releases every parked value.
  Qt::DropAction Drag(QDrag* drag, Qt::DropActions actions = Qt::CopyAction | Qt::MoveAction);
  // Ends a drag that was run elsewhere: releases every parked value and parked media entry.
  void DragEnded();

  // The private drag type and its MIME form.
  static constexpr const char* kDragType = "SVTP";
  static QString MimeType();
  // Keys travel with this program run's token; Keys answers none for data without it (a drag
  // from another running copy of the program).
  static void AddKey(QMimeData& data, const QString& key);
  static QStringList Keys(const QMimeData& data);
  static const QByteArray& InstanceToken();
  // The size of the dragged rectangle (a palette tool's own size), which a drop gives the new
  // object; 0 by 0 when the drag names none.
  static void SetDropSize(QMimeData& data, qint64 width, qint64 height);
  static QSize DropSize(const QMimeData& data);
  // Items dragged out of a canvas: the box of each key's item, in key order, relative to the
  // pointer where the drag began; a drop places each copy at the same offset from its point.
  static void AddItemRect(QMimeData& data, const QRect& box);
  static QList<QRect> ItemRects(const QMimeData& data);

 private:
  QHash<QString, std::any> mStore;  // folded key -> value
  qint64 mCounter = 0;
  std::shared_ptr<claMedia> mMedia;
};
