#include "winPreferences.h"

#include "Multilingual.h"
#include "claApplication.h"
#include "claAutosave.h"
#include "claPreferences.h"
#include "claPreferencesXml.h"
#include "claScreenPlacement.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSlider>
#include <QTimer>

QPointer<winPreferences> winPreferences::sShared;
std::function<QList<QTimer*>()> winPreferences::DocumentAutosaveTimers;
std::function<void()> winPreferences::CleanPagesCommand;

namespace {
QString Text(const char* key) { return Multilingual::GetString(QString::fromLatin1(key)); }

// The advanced group sits below the main area; its controls are placed in window coordinates
// like the others and moved into the group here.
constexpr QPoint kGroupOrigin(21, 331);
constexpr int kGroupHeight = 194;

// A number typed into a field: the whole text must be one (a fraction is cut off); anything else,
// or a number outside [min, max], is not taken.
bool ReadNumber(const QString& text, qint64 min, qint64 max, qint64* value) {
  qint64 v = 0;
  if (!claPreferencesXml::ParseInteger(text, &v) || v < min || v > max) return false;
  *value = v;
  return true;
}

template <typename W>
W* Place(W* widget, int left, int top, int width, int height, QWidget* group = nullptr) {
  const QPoint origin = group ? kGroupOrigin : QPoint(0, 0);
  widget->setGeometry(left - origin.x(), top - origin.y(), width, height);
  return widget;
}
}  // namespace

winPreferences::winPreferences(claPreferences* preferences, QWidget* parent)
    : claWindowMenuWindow(parent), mPrefs(preferences ? *preferences : App().Preferences()) {
  setObjectName(QStringLiteral("winPreferences"));
  SetClosesOnEscape(true);
  Layout();
  CreateControls();
  AddMenuHandlers();
}

winPreferences::~winPreferences() = default;

winPreferences* winPreferences::Shared() {
  if (!sShared) sShared = new winPreferences;
  return sShared;
}

void winPreferences::ShowShared() {
  winPreferences* window = Shared();
  window->show();
  window->raise();
  window->activateWindow();
}

void winPreferences::Layout() {
  // A document window with the close button only; neither resizable nor zoomable.
  setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
  setCentralWidget(new QWidget(this));
  centralWidget()->setObjectName(QStringLiteral("content"));
  setFixedSize(kWidth, kHeight);
  // The window itself holds the first keyboard focus, so no field starts focused.
  setFocusPolicy(Qt::StrongFocus);
}

void winPreferences::CreateControls() {
  // Positions are in the content area, which the central widget covers whole.
  QWidget* const content = centralWidget();
  // The group first, so the controls created after it lie above it.
  mGroAdvanced = Place(new QGroupBox(Text("PreferencesAdvanced"), content), 21, 331, 582, kGroupHeight);
  mGroAdvanced->setObjectName(QStringLiteral("groAdvanced"));
  mGroAdvanced->hide();
  QGroupBox* g = mGroAdvanced;

  mLabel12 = Place(new QLabel(Text("PreferencesApplicationStartCounter"), g), 33, 425, 233, 20, g);
  mLabel1 = Place(new QLabel(Text("PreferencesCleanPages"), g), 33, 393, 349, 20, g);
  mPushButton1 = Place(new QPushButton(Text("PreferencesCleanPagesButton"), g), 491, 393, 99, 20, g);
  mPushButton1->setAutoDefault(false);
  mPushButton1->setEnabled(static_cast<bool>(CleanPagesCommand));
  mStaApplicationStartCounter = Place(new QLabel(QStringLiteral("0"), g), 491, 425, 100, 20, g);
  mStaApplicationStartCounter->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  mCheDebugMode = Place(new QCheckBox(Text("PreferencesDebugMode"), g), 33, 361, 195, 20, g);
  mCheUseOldTextEditor = Place(new QCheckBox(Text("PreferencesUseOldTextEditor"), g), 33, 457, 184, 20, g);
  mCheAutosave = Place(new QCheckBox(Text("PreferencesAutosave"), g), 33, 486, 329, 20, g);
  mTxtAutosave = Place(new QLineEdit(g), 277, 485, 86, 22, g);
  mTxtAutosave->setEnabled(false);
  mLabel14 = Place(new QLabel(Text("PreferencesAutosaveSeconds"), g), 374, 486, 56, 20, g);

  mChePropertiesClose = Place(new QCheckBox(Text("PreferencesPropertiesClose"), content), 19, 202, 584, 20);
  mCheSound = Place(new QCheckBox(Text("PreferencesUseSoundEffects"), content), 19, 170, 578, 20);
  mStaAlignmentGuidesMagneticHigh =
      Place(new QLabel(Text("PreferencesAlignmentGuidePrecisionHigh"), content), 503, 138, 100, 20);
  mSliAlignmentGuidesMagnetic = Place(new QSlider(Qt::Horizontal, content), 132, 141, 347, 20);
  mSliAlignmentGuidesMagnetic->setRange(static_cast<int>(claPreferences::kAlignmentGuidePrecisionMin),
                                        static_cast<int>(claPreferences::kAlignmentGuidePrecisionMax));
  mSliAlignmentGuidesMagnetic->setSingleStep(1);
  mSliAlignmentGuidesMagnetic->setPageStep(20);
  mSliAlignmentGuidesMagnetic->setTickPosition(QSlider::NoTicks);
  // Only the value where the thumb comes to rest is reported.
  mSliAlignmentGuidesMagnetic->setTracking(false);
  mSliAlignmentGuidesMagnetic->setValue(mSliAlignmentGuidesMagnetic->minimum());
  mStaAlignmentGuidesMagneticLow =
      Place(new QLabel(Text("PreferencesAlignmentGuidePrecisionLow"), content), 25, 138, 86, 20);
  mStaAlignemntGuidesMagnetic = Place(new QLabel(Text("PreferencesAlignmentGuideMagnetic"), content), 25, 106, 573, 20);
  mStaSnapAlignmentGuidesIn =
      Place(new QLabel(Text("PreferencesSnapAlignmentGuidesInExplanationTrue"), content), 38, 78, 560, 20);
  QFont small = mStaSnapAlignmentGuidesIn->font();
  small.setPointSizeF(small.pointSizeF() * 0.85);
  mStaSnapAlignmentGuidesIn->setFont(small);
  mCheSnapAlignmentGuidesIn = Place(new QCheckBox(Text("PreferencesSnapAlignmentGuidesIn"), content), 19, 46, 579, 20);
  mCheShowAlignmentGuidesOfTemplates =
      Place(new QCheckBox(Text("PreferencesShowAlignmentGuidesOnAllPages"), content), 19, 14, 579, 20);
  mCheSearchForUpdates = Place(new QCheckBox(Text("PreferencesSearchForUpdates"), content), 20, 299, 578, 20);
  mLabel13 = Place(new QLabel(Text("PreferencesFtpPort"), content), 20, 267, 414, 20);
  mTxtFtpPort = Place(new QLineEdit(content), 517, 266, 86, 22);
  // How many transfers a publish keeps going at once; the row between the main area and the port.
  mLabel15 = Place(new QLabel(Text("PreferencesFtpConnections"), content), 20, 234, 414, 20);
  mTxtFtpConnections = Place(new QLineEdit(content), 517, 233, 86, 22);

  const std::pair<QWidget*, const char*> names[] = {
      {mLabel12, "Label12"}, {mLabel1, "Label1"}, {mPushButton1, "PushButton1"},
      {mStaApplicationStartCounter, "staApplicationStartCounter"}, {mCheDebugMode, "cheDebugMode"},
      {mCheUseOldTextEditor, "cheUseOldTextEditor"}, {mCheAutosave, "cheAutosave"}, {mTxtAutosave, "txtAutosave"},
      {mLabel14, "Label14"}, {mChePropertiesClose, "chePropertiesClose"}, {mCheSound, "cheSound"},
      {mStaAlignmentGuidesMagneticHigh, "staAlignmentGuidesMagneticHigh"},
      {mSliAlignmentGuidesMagnetic, "sliAlignmentGuidesMagnetic"},
      {mStaAlignmentGuidesMagneticLow, "staAlignmentGuidesMagneticLow"},
      {mStaAlignemntGuidesMagnetic, "staAlignemntGuidesMagnetic"},
      {mStaSnapAlignmentGuidesIn, "staSnapAlignmentGuidesIn"}, {mCheSnapAlignmentGuidesIn, "cheSnapAlignmentGuidesIn"},
      {mCheShowAlignmentGuidesOfTemplates, "cheShowAlignmentGuidesOfTemplates"},
      {mCheSearchForUpdates, "cheSearchForUpdates"}, {mLabel13, "Label13"}, {mTxtFtpPort, "txtFtpPort"},
      {mLabel15, "Label15"}, {mTxtFtpConnections, "txtFtpConnections"}};
  for (const auto& [widget, name] : names) widget->setObjectName(QString::fromLatin1(name));

  // Keyboard order: the main area's controls, the advanced group, then the two publishing fields.
  const QList<QWidget*> order = {mChePropertiesClose, mCheSound, mSliAlignmentGuidesMagnetic,
                                 mCheSnapAlignmentGuidesIn, mCheShowAlignmentGuidesOfTemplates,
                                 mCheSearchForUpdates, mCheDebugMode, mPushButton1, mCheUseOldTextEditor,
                                 mCheAutosave, mTxtAutosave, mTxtFtpConnections, mTxtFtpPort};
  for (qsizetype i = 1; i < order.size(); ++i) setTabOrder(order[i - 1], order[i]);

  connect(mPushButton1, &QPushButton::clicked, this, [] {
    if (CleanPagesCommand) CleanPagesCommand();
  });
  connect(mCheDebugMode, &QCheckBox::toggled, this, &winPreferences::cheDebugMode_Action);
  connect(mCheUseOldTextEditor, &QCheckBox::toggled, this, &winPreferences::cheUseOldTextEditor_Action);
  connect(mCheAutosave, &QCheckBox::toggled, this, &winPreferences::cheAutosave_Action);
  connect(mTxtAutosave, &QLineEdit::textChanged, this, &winPreferences::txtAutosave_TextChange);
  connect(mTxtAutosave, &QLineEdit::editingFinished, this, &winPreferences::RestoreNumberFields);
  connect(mChePropertiesClose, &QCheckBox::toggled, this, &winPreferences::chePropertiesClose_Action);
  connect(mCheSound, &QCheckBox::toggled, this, &winPreferences::cheSound_Action);
  connect(mSliAlignmentGuidesMagnetic, &QSlider::valueChanged, this,
          &winPreferences::sliAlignmentGuidesMagnetic_ValueChanged);
  connect(mCheSnapAlignmentGuidesIn, &QCheckBox::toggled, this, &winPreferences::cheSnapAlignmentGuidesIn_Action);
  connect(mCheShowAlignmentGuidesOfTemplates, &QCheckBox::toggled, this,
          &winPreferences::cheShowAlignmentGuidesOfTemplates_Action);
  connect(mCheSearchForUpdates, &QCheckBox::toggled, this, &winPreferences::cheSearchForUpdates_Action);
  connect(mTxtFtpPort, &QLineEdit::textChanged, this, &winPreferences::txtFtpPort_TextChange);
  connect(mTxtFtpPort, &QLineEdit::editingFinished, this, &winPreferences::RestoreNumberFields);
  connect(mTxtFtpConnections, &QLineEdit::textChanged, this, &winPreferences::txtFtpConnections_TextChange);
  connect(mTxtFtpConnections, &QLineEdit::editingFinished, this, &winPreferences::RestoreNumberFields);
}

void winPreferences::AddMenuHandlers() {
  // The menu bar lives in the main window on this desktop, so this window carries its own File >
  // Close item (its shortcut), handled by the base like every Window-menu window's.
  AddFileCloseItem();
}

void winPreferences::Event_Open() {
  setWindowTitle(Text("PreferencesTitle"));

  if (mPrefs.Environment.ShiftHeld && mPrefs.Environment.ShiftHeld()) {
    setFixedSize(kWidth, kHeight + kGroupHeight + 15);
    mGroAdvanced->show();
    // The base centred the normal layout; grown downwards from there, the taller window would
    // reach past the bottom of a small screen and hide the autosave row.
    move(claScreenPlacement::CentredPosition(size(), claScreenPlacement::FrameExtra(this),
                                             claScreenPlacement::AvailableArea()));
  }

  // Each control takes its field; its handler then runs as after a change by the user, which
  // writes the same value back and applies the side effects (explanation text, autosave timers).
  auto load = [](QCheckBox* box, bool on) {
    if (box->isChecked() == on) Q_EMIT box->toggled(on);
    else box->setChecked(on);
  };
  load(mCheSearchForUpdates, mPrefs.SearchForUpdates);
  load(mCheShowAlignmentGuidesOfTemplates, mPrefs.AlignmentGuidesTemplate);
  load(mCheSnapAlignmentGuidesIn, mPrefs.AlignmentGuidesSnapIn);
  // A precision outside the slider's range shows at the nearer end and is stored as that.
  mSliAlignmentGuidesMagnetic->setValue(static_cast<int>(std::clamp(
      mPrefs.AlignmentGuidePrecision, claPreferences::kAlignmentGuidePrecisionMin,
      claPreferences::kAlignmentGuidePrecisionMax)));
  sliAlignmentGuidesMagnetic_ValueChanged();
  load(mCheSound, mPrefs.SoundEffects);
  load(mChePropertiesClose, mPrefs.PropertiesClose);
  mTxtFtpPort->setText(QString::number(mPrefs.FtpPort));
  mTxtFtpConnections->setText(QString::number(
      std::clamp(mPrefs.FtpTransfers, claPreferences::kFtpConnectionsMin, claPreferences::kFtpTransfersMax)));
  load(mCheDebugMode, mPrefs.DebugMode);
  mStaApplicationStartCounter->setText(QString::number(mPrefs.ApplicationStartCount));
  load(mCheUseOldTextEditor, mPrefs.UseOldTextEditor);
  load(mCheAutosave, mPrefs.Autosave);
  mTxtAutosave->setText(QString::number(mPrefs.AutosaveSeconds));

  setFocus();
}

int winPreferences::AutosavePeriod(const claPreferences& preferences) {
  if (!preferences.Autosave) return 0;
  const qint64 seconds =
      std::clamp(preferences.AutosaveSeconds, claPreferences::kAutosaveSecondsMin, claPreferences::kAutosaveSecondsMax);
  return static_cast<int>(seconds * 1000);
}

void winPreferences::SetAutosave(const claPreferences& preferences) {
  const int period = AutosavePeriod(preferences);
  if (claAutosave* autosave = App().Autosave()) autosave->Period = period;
  if (!DocumentAutosaveTimers) return;
  for (QTimer* timer : DocumentAutosaveTimers()) {
    if (!timer) continue;
    if (period > 0) {
      if (timer->interval() != period) timer->setInterval(period);
      if (timer->isSingleShot()) timer->setSingleShot(false);
      if (!timer->isActive()) timer->start();
    } else if (timer->isActive()) {
      timer->stop();
    }
  }
}

// The settings a --publish reads are written as they are made: a script started while this
// window is open publishes with them. The window's own fill at its opening changes nothing and
// writes nothing, so that a value another run wrote meanwhile stays.
void winPreferences::cheDebugMode_Action() {
  const bool on = mCheDebugMode->isChecked();
  if (on == mPrefs.DebugMode) return;
  mPrefs.SaveChange([on](claPreferences& preferences) { preferences.DebugMode = on; });
}

void winPreferences::cheUseOldTextEditor_Action() { mPrefs.UseOldTextEditor = mCheUseOldTextEditor->isChecked(); }

void winPreferences::cheAutosave_Action() {
  mPrefs.Autosave = mCheAutosave->isChecked();
  mTxtAutosave->setEnabled(mPrefs.Autosave);
  SetAutosave(mPrefs);
}

void winPreferences::txtAutosave_TextChange() {
  // Typing runs through values that are not meant (9 on the way to 90); only a period within
  // the range is taken, and the timers follow it.
  qint64 seconds = 0;
  if (!ReadNumber(mTxtAutosave->text(), claPreferences::kAutosaveSecondsMin, claPreferences::kAutosaveSecondsMax,
                  &seconds))
    return;
  mPrefs.AutosaveSeconds = seconds;
  SetAutosave(mPrefs);
}

void winPreferences::chePropertiesClose_Action() { mPrefs.PropertiesClose = mChePropertiesClose->isChecked(); }

void winPreferences::cheSound_Action() { mPrefs.SoundEffects = mCheSound->isChecked(); }

void winPreferences::sliAlignmentGuidesMagnetic_ValueChanged() {
  mPrefs.AlignmentGuidePrecision = mSliAlignmentGuidesMagnetic->value();
}

void winPreferences::cheSnapAlignmentGuidesIn_Action() {
  mPrefs.AlignmentGuidesSnapIn = mCheSnapAlignmentGuidesIn->isChecked();
  mStaSnapAlignmentGuidesIn->setText(mPrefs.AlignmentGuidesSnapIn
                                         ? Text("PreferencesSnapAlignmentGuidesInExplanationTrue")
                                         : Text("PreferencesSnapAlignmentGuidesInExplanationFalse"));
}

void winPreferences::cheShowAlignmentGuidesOfTemplates_Action() {
  mPrefs.AlignmentGuidesTemplate = mCheShowAlignmentGuidesOfTemplates->isChecked();
}

void winPreferences::cheSearchForUpdates_Action() { mPrefs.SearchForUpdates = mCheSearchForUpdates->isChecked(); }

void winPreferences::txtFtpPort_TextChange() {
  qint64 port = 0;
  if (ReadNumber(mTxtFtpPort->text(), claPreferences::kFtpPortMin, claPreferences::kFtpPortMax, &port) && port != mPrefs.FtpPort)
    mPrefs.SaveChange([port](claPreferences& preferences) { preferences.FtpPort = port; });
}

void winPreferences::txtFtpConnections_TextChange() {
  qint64 connections = 0;
  // The field shows the FTP count; the SFTP count is the user's only once a count is typed here.
  if (ReadNumber(mTxtFtpConnections->text(), claPreferences::kFtpConnectionsMin, claPreferences::kFtpTransfersMax,
                 &connections) &&
      connections != mPrefs.FtpTransfers)
    mPrefs.SaveChange([connections](claPreferences& preferences) { preferences.SetPublishConnections(connections); });
}

void winPreferences::RestoreNumberFields() {
  qint64 ignored = 0;
  if (!ReadNumber(mTxtFtpConnections->text(), claPreferences::kFtpConnectionsMin, claPreferences::kFtpTransfersMax,
                  &ignored))
    mTxtFtpConnections->setText(QString::number(mPrefs.FtpTransfers));
  if (!ReadNumber(mTxtFtpPort->text(), claPreferences::kFtpPortMin, claPreferences::kFtpPortMax, &ignored))
    mTxtFtpPort->setText(QString::number(mPrefs.FtpPort));
  if (!ReadNumber(mTxtAutosave->text(), claPreferences::kAutosaveSecondsMin, claPreferences::kAutosaveSecondsMax,
                  &ignored))
    mTxtAutosave->setText(QString::number(mPrefs.AutosaveSeconds));
}
