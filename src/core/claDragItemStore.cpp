/*
 * Keeps the values of a running drag in a table under numbered keys, and writes and reads the text
 * that a QMimeData carries for them. A source parks a value with AddItem, passes the returned key
 * to AddKey, and can add a drop size and one box per key. The receiver gets the keys from Keys and
 * the values from GetItem, which has to happen before DragEnded empties the table and the media
 * library.
 */
#include "claDragItemStore.h"

#include "claMedia.h"

#include <QDrag>
#include <QMimeData>
#include <QRandomGenerator>

claDragItemStore::claDragItemStore() : mMedia(std::make_shared<claMedia>(nullptr)) {}
claDragItemStore::~claDragItemStore() = default;

QString claDragItemStore::AddItem(std::any value) {
  // DragEnded does not reset the counter, so a key left from an earlier drag finds nothing instead
  // of a newer value.
  ++mCounter;
  const QString key = QStringLiteral("SolvantoDragItem") + QString::number(mCounter);
  mStore.insert(key.toCaseFolded(), std::move(value));
  return key;
}

std::any claDragItemStore::GetItem(const QString& key) const { return mStore.value(key.toCaseFolded()); }

void claDragItemStore::RemoveItem(const QString& key) { mStore.remove(key.toCaseFolded()); }

void claDragItemStore::DragEnded() {
  mStore.clear();
  for (qint64 key : mMedia->Keys()) mMedia->RemoveMedia(key);
}

Qt::DropAction claDragItemStore::Drag(QDrag* drag, Qt::DropActions actions) {
  Qt::DropAction result = Qt::IgnoreAction;
  if (drag) result = drag->exec(actions);
  // exec has returned by now, so the drop target has already had its chance to fetch the values. A
  // null drag releases them as well and reports IgnoreAction.
  DragEnded();
  return result;
}

// Lower case, as MIME types are written and as the canvas tests for them: Qt compares formats
// exactly, so "SVTP" in capitals would be refused by every drop target.
QString claDragItemStore::MimeType() {
  return QStringLiteral("application/x-solvanto-") + QString::fromLatin1(kDragType).toLower();
}

namespace {
QString InstanceType() { return QStringLiteral("application/x-solvanto-instance"); }
}  // namespace

// Keys name objects of this program run only: another running copy numbers its keys alike, so a
// drag from there must not fetch whatever this one parked under the same name.
const QByteArray& claDragItemStore::InstanceToken() {
  static const QByteArray token = [] {
    QByteArray bytes(16, '\0');
    // Four 32-bit numbers fill the 16 bytes, which become 32 hex digits.
    QRandomGenerator::system()->fillRange(reinterpret_cast<quint32*>(bytes.data()), 4);
    return bytes.toHex();
  }();
  return token;
}

void claDragItemStore::AddKey(QMimeData& data, const QString& key) {
  // setData replaces what the format held, so the earlier keys are read back and written again
  // with the new one at the end.
  QStringList keys = Keys(data);
  keys.append(key);
  data.setData(MimeType(), keys.join(QLatin1Char('\n')).toUtf8());
  data.setData(InstanceType(), InstanceToken());
}

QStringList claDragItemStore::Keys(const QMimeData& data) {
  if (!data.hasFormat(MimeType()) || data.data(InstanceType()) != InstanceToken()) return {};
  return QString::fromUtf8(data.data(MimeType())).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

namespace {
QString DropSizeType() { return QStringLiteral("application/x-solvanto-dropsize"); }
}  // namespace

void claDragItemStore::SetDropSize(QMimeData& data, qint64 width, qint64 height) {
  data.setData(DropSizeType(), QByteArray::number(width) + ' ' + QByteArray::number(height));
}

QSize claDragItemStore::DropSize(const QMimeData& data) {
  const QList<QByteArray> parts = data.data(DropSizeType()).split(' ');
  // Absent data ends here too, as it does not split into two parts; "120 40" gives 120 by 40.
  if (parts.size() != 2) return QSize(0, 0);
  bool okW = false, okH = false;
  const int w = parts[0].toInt(&okW), h = parts[1].toInt(&okH);
  return okW && okH ? QSize(w, h) : QSize(0, 0);
}

namespace {
QString ItemRectsType() { return QStringLiteral("application/x-solvanto-itemrects"); }
}  // namespace

void claDragItemStore::AddItemRect(QMimeData& data, const QRect& box) {
  QByteArray text = data.data(ItemRectsType());
  if (!text.isEmpty()) text += '\n';
  text += QByteArray::number(box.x()) + ' ' + QByteArray::number(box.y()) + ' ' + QByteArray::number(box.width()) +
          ' ' + QByteArray::number(box.height());
  data.setData(ItemRectsType(), text);
}

QList<QRect> claDragItemStore::ItemRects(const QMimeData& data) {
  QList<QRect> boxes;
  if (!data.hasFormat(ItemRectsType())) return boxes;
  for (const QByteArray& line : data.data(ItemRectsType()).split('\n')) {
    const QList<QByteArray> parts = line.split(' ');
    if (parts.size() != 4) {
      // A malformed line still takes its place as a null box, so that later boxes stay in step
      // with their keys.
      boxes.append(QRect());
      continue;
    }
    bool ok[4] = {};
    const int v[4] = {parts[0].toInt(&ok[0]), parts[1].toInt(&ok[1]), parts[2].toInt(&ok[2]), parts[3].toInt(&ok[3])};
    // Negative x and y are valid, being offsets from the pointer; a negative width or height makes
    // the box null.
    boxes.append(ok[0] && ok[1] && ok[2] && ok[3] && v[2] >= 0 && v[3] >= 0 ? QRect(v[0], v[1], v[2], v[3]) : QRect());
  }
  return boxes;
}
