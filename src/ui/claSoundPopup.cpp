/*
 * Fills a combo box with sound rows and translates between the selected row and the one text its
 * owner stores. The type of a row's data tells the kinds apart: an integer is a media key, a text
 * is a file name, the empty "no sound" or the choose-file marker. Selection changes, from the user
 * or from SetFile, pass through Event_Change, which previews, records mLastValue and emits Change,
 * or hands over to ChooseFile.
 */
#include "claSoundPopup.h"

#include "Multilingual.h"
#include "claControlServices.h"
#include "claFileTypes.h"
#include "claMediaImportService.h"
#include "claSound.h"

#include <QDir>
#include <QFileInfo>
#include <cmath>

namespace {
const QString kChooseFile = QStringLiteral("ChooseFile");

bool IsIntegerTag(const QVariant& tag) {
  const int type = tag.typeId();
  return type == QMetaType::LongLong || type == QMetaType::Int;
}
}  // namespace

claSoundPopup::claSoundPopup(QWidget* parent) : QComboBox(parent) {
  connect(this, &QComboBox::currentIndexChanged, this, [this] { Event_Change(); });
}

claSoundPopup::~claSoundPopup() = default;

void claSoundPopup::EnsureOpen() {
  if (mOpen) return;
  // Set before the rows are built, so that a call to EnsureOpen from an Event_Open override
  // returns at once.
  mOpen = true;
  Event_Open();
}

void claSoundPopup::showEvent(QShowEvent* event) {
  EnsureOpen();
  QComboBox::showEvent(event);
}

QString claSoundPopup::SoundKey(const QString& fileName) {
  // "door bell.mp3" becomes "door bell", then "Door Bell": a letter is raised only at the start or
  // right after a space, so "2nd" stays as it is.
  QString title = fileName.section(u'.', 0, 0).toLower();
  bool wordStart = true;
  for (QChar& c : title) {
    if (wordStart && c.isLetter()) c = c.toUpper();
    wordStart = c.isSpace();
  }
  return QStringLiteral("AnimationEditSoundEffect") + title;
}

void claSoundPopup::Event_Open() {
  const QSignalBlocker quiet(this);  // building the rows is no choice of the user
  addItem(Multilingual::GetString(QStringLiteral("AnimationEditSoundEffectNone")), QString());
  insertSeparator(count());
  const QDir sounds(claControlServices::Current().DataFolder().filePath(QStringLiteral("sounds")));
  for (const QString& name : sounds.entryList(QDir::Files, QDir::Name)) {
    if (!AudioTypes::Mp3().Matches(name)) continue;
    addItem(Multilingual::GetString(SoundKey(name)), name);
  }
  insertSeparator(count());
  addItem(Multilingual::GetString(QStringLiteral("AnimationEditSoundEffectChooseFile")), kChooseFile);
  setCurrentIndex(0);
}

void claSoundPopup::SetFile(const QString& value) {
  EnsureOpen();
  mPlayLock = true;
  // Leaving the imported row before it is removed keeps the combo box from moving the selection to
  // a neighbour by itself. The lock stops only the preview; Change still goes out.
  setCurrentIndex(0);
  // An imported row sits just above the choose-file row. With two built-in sounds there are 6 rows
  // and row 4 is the separator, which has no integer tag and stays; with an import there are 7 and
  // row 5 is removed.
  const int beforeLast = count() - 2;
  if (beforeLast > 0 && IsIntegerTag(itemData(beforeLast))) removeItem(beforeLast);
  if (!value.isEmpty()) {
    bool numeric = false;
    const double number = value.toDouble(&numeric);
    // "12.7" selects key 12. A text such as "nan" parses as a number but is not finite, so it is
    // looked up as a file name.
    if (numeric && std::isfinite(number)) {
      const qint64 key = qint64(std::trunc(number));
      claMediaImportService* media = Base ? claControlServices::Current().ProjectMedia(Base) : nullptr;
      const int row = count() - 1;
      // Without a project or its media the row has no caption, but it still carries the key, so
      // GetFile returns the value.
      insertItem(row, media ? media->GetName(key) : QString(), QVariant(key));
      setCurrentIndex(row);
    } else {
      for (int row = 1; row < count(); ++row) {
        const QVariant tag = itemData(row);
        // Separators have no tag and are skipped. A name that matches no row leaves "no sound"
        // selected.
        if (tag.isValid() && tag.toString().compare(value, Qt::CaseInsensitive) == 0) {
          setCurrentIndex(row);
          break;
        }
      }
    }
  }
  mPlayLock = false;
}

QString claSoundPopup::GetFile() {
  EnsureOpen();
  const QVariant tag = currentData();
  if (IsIntegerTag(tag)) return QString::number(tag.toLongLong());
  return tag.toString();
}

void claSoundPopup::Event_Change() {
  const QVariant tag = currentData();
  if (IsIntegerTag(tag)) {
    mLastValue = GetFile();
    Q_EMIT Change();
    return;
  }
  const QString name = tag.toString();
  if (name == kChooseFile) {
    // No Change is emitted for the marker itself; ChooseFile settles on another row and reports
    // that.
    ChooseFile();
    return;
  }
  if (!name.isEmpty() && !mPlayLock) Preview(name);
  mLastValue = GetFile();
  Q_EMIT Change();
}

void claSoundPopup::Preview(const QString& fileName) {
  const QFileInfo file(claControlServices::Current().DataFolder().filePath(QStringLiteral("sounds/") + fileName));
  if (!file.isFile() || !file.isReadable()) return;
  std::unique_ptr<claSound> sound = claControlServices::Current().OpenSound(file.absoluteFilePath());
  if (!sound) return;
  // The old sound is stopped only once the new one is open, so a failed preview leaves it playing.
  if (mLastSound && mLastSound->IsPlaying()) mLastSound->Stop();
  mLastSound = std::move(sound);
  mLastSound->Play();
}

// The choose-file row is never left selected: it stands for the dialog, not for a sound. A
// cancelled dialog or a refused file brings back the sound chosen before, so the user's earlier
// choice is not lost by looking for a file.
void claSoundPopup::ChooseFile() {
  // Copied first, because selecting row 0 runs Event_Change, which overwrites mLastValue with the
  // empty text.
  const QString previous = mLastValue;
  setCurrentIndex(0);
  claControlServices& services = claControlServices::Current();
  const QString file = services.GetOpenFile(this, AudioTypes::All(), QString());
  claMediaImportService* media = Base ? services.ProjectMedia(Base) : nullptr;
  const qint64 key = file.isEmpty() || !media ? 0 : media->AddMedia(file, false, false, true);
  // The import action ends whatever came of it: a declined size warning is asked again next time.
  if (!file.isEmpty() && media) media->AddMediaDone();
  if (key < 1) {
    SetFile(previous);
    // Emitted explicitly because SetFile emits nothing when the selection does not move.
    Q_EMIT Change();
    return;
  }
  SetFile(QString::number(key));
  Q_EMIT Change();
  // Saving comes after Change, so that the owner has heard of the new key. Base is set here:
  // without it the key would be 0.
  services.SaveAnimationEdit(Base);
}
