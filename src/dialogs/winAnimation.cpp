/*
 * Edits the steps of an animation in a modal window: a list with one row per step beside a stack
 * of option pages, of which the selected row's kind picks one. While the window is open the rows
 * hold the steps: object, kind and start are tags in their cells, and a hidden column keeps the
 * options as tab-separated text. Selecting a row fills its page from that text, and a change in a
 * control writes the whole page back. SetValue turns a value into rows, and GetValue reads the
 * rows once the window has ended.
 */
#include "winAnimation.h"

#include "Multilingual.h"
#include "claAnimation.h"
#include "claAnimationKinds.h"
#include "claAnimationValue.h"
#include "claControlPictures.h"
#include "claDialogButton.h"
#include "claLink.h"
#include "claLinkDialogService.h"
#include "claMiniButton.h"
#include "claPushButtonLink.h"
#include "claSoundPopup.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QStackedWidget>
#include <QStyledItemDelegate>
#include <QTableWidget>
#include <QTimer>
#include <cmath>

namespace {
constexpr int kColumns = 6;
constexpr int kOptionsColumn = 5;
constexpr int kPanelLeft = 642;
constexpr int kPanelTop = 34;

QString Text(const char* key) { return Multilingual::GetString(QString::fromLatin1(key)); }

// Without group separators 1500 is shown as 1500 and not as 1,500 or 1.500, so a field holds
// nothing but digits, sign and decimal point.
QLocale UserLocale() {
  QLocale locale;
  locale.setNumberOptions(QLocale::OmitGroupSeparator);
  return locale;
}

// The number a field starts with, read in the user's notation (and, failing that, with a point):
// "3s" reads 3, text that begins with no number reads 0. Shown and read with one locale, so that a
// value survives being shown and saved again.
double FieldNumber(const QString& text) {
  const QString t = text.trimmed();
  const QLocale locale = UserLocale();
  // The longest beginning that reads as a number wins: for "12 s" the whole text fails, then "12"
  // is accepted before "1" is ever tried. Infinity and NaN are passed over, so the result is a
  // finite number.
  for (qsizetype n = t.size(); n > 0; --n) {
    bool ok = false;
    double v = locale.toDouble(t.left(n), &ok);
    if (!ok) v = QLocale::c().toDouble(t.left(n), &ok);
    if (ok && std::isfinite(v)) return v;
  }
  return 0;
}

// A number as the user reads it: whole numbers without a decimal point.
QString ShownNumber(double value) {
  if (!std::isfinite(value)) value = 0;
  const QLocale locale = UserLocale();
  // Six decimals are the precision of a shown delay or duration. 2.5 becomes "2.500000" and is cut
  // to "2.5"; 3 becomes "3.000000", loses its zeros and then the point. Zeros are cut only when
  // there is a decimal point, or 10 would turn into 1.
  QString text = locale.toString(value, 'f', 6);
  const QString point = locale.decimalPoint();
  if (text.contains(point)) {
    while (text.endsWith(u'0')) text.chop(1);
    if (text.endsWith(point)) text.chop(point.size());
  }
  // A tiny negative number such as -0.0000001 rounds to "-0.000000" and would be left as "-0".
  if (text == u"-0") text = QStringLiteral("0");
  return text;
}

// Halves round away from zero: "2.5" gives 3 and "-2.5" gives -3. Converting a double outside the
// range of qint64 is undefined, so values from 9.2e18 on, just below the type's limit, become the
// largest or smallest number instead.
qint64 RoundedField(const QString& text) {
  const double v = std::round(FieldNumber(text));
  if (v >= 9.2e18) return std::numeric_limits<qint64>::max();
  if (v <= -9.2e18) return std::numeric_limits<qint64>::min();
  return qint64(v);
}

struct WordRow {
  const char* caption;
  const char* tag;  // null: a separator
};
// The tags are the words stored in a step's options, so changing one changes what is saved and
// what is recognised when a step is shown. The captions are only looked up for display. A name
// other than the first three gives the origin list.
const std::vector<WordRow>& Family(const char* family) {
  static const std::vector<WordRow> easing{{"AnimationEditMotionNatural", "ease"},
                                           {"AnimationEditMotionLinear", "linear"},
                                           {"AnimationEditMotionSpeedUp", "easeInExpo"},
                                           {"AnimationEditMotionSlowDown", "easeOutExpo"},
                                           {"AnimationEditMotionBounce", "easeOutBack"}};
  static const std::vector<WordRow> direction{{"AnimationEditDirectionLeft", "left"},
                                              {"AnimationEditDirectionRight", "right"},
                                              {"AnimationEditDirectionTop", "up"},
                                              {"AnimationEditDirectionBottom", "down"}};
  static const std::vector<WordRow> rotation{{"AnimationEditRotationNone", "none"},
                                             {"AnimationEditRotationAntiClockwise", "left"},
                                             {"AnimationEditRotationClockwise", "right"}};
  static const std::vector<WordRow> origin{
      {"AnimationEditOriginLeft", "left"},   {"AnimationEditOriginCenter", "center"},
      {"AnimationEditOriginRight", "right"}, {nullptr, nullptr},
      {"AnimationEditOriginTop", "top"},     {"AnimationEditOriginMiddle", "middle"},
      {"AnimationEditOriginBottom", "bottom"}, {nullptr, nullptr},
      {"AnimationEditOriginAbsoluteCenter", "centerMiddle"}};
  const QLatin1String name(family);
  if (name == QLatin1String("easing")) return easing;
  if (name == QLatin1String("direction")) return direction;
  if (name == QLatin1String("rotation")) return rotation;
  return origin;
}
}  // namespace

// One control of an option page and the option it edits.
struct winAnimation::OptionControl {
  // The page and the key together identify the control. ShowOptions and SaveOptions look for both,
  // as one key such as "duration" is bound on several pages.
  int page = 0;
  QString key;
  QWidget* control = nullptr;
  char conversion = 'T';  // S sound, D duration, I whole number, T times, P popup, F fade
};

// The link dialog on the service's link object, which link steps share: each step's link is put
// into it when the step is shown.
class winAnimation::LinkEditing : public claLinkDialogService {
 public:
  // Borrowed from the animation by SetAnimation. While it is null, Edit reports that nothing was
  // chosen.
  claLink* link = nullptr;
  bool Edit() override { return link && link->Edit(); }
};

// The step list: the kind and start cells draw a pop-up arrow and open their menu from it; rows
// move by dragging them with the mouse; the delay column is edited in place.
class winAnimation::StepList : public QTableWidget {
 public:
  explicit StepList(winAnimation* owner) : QTableWidget(owner), mOwner(owner) {}

  // A link step has a fixed kind, so its kind cell has no menu. The first row has no start menu
  // either, because there is no earlier step it could wait for or run with.
  bool IsPopupCell(int row, int column) const {
    if (row < 0 || row >= rowCount()) return false;
    if (column == 2) return mOwner->CellInt(row, 2) != claAnimationKinds::kLink;
    return column == 3 && row >= 1;
  }
  // The arrow zone is as wide as the arrow picture's pixels: twice the arrow drawn.
  bool InArrowZone(int row, int column, int x) const {
    if (!IsPopupCell(row, column)) return false;
    const QRect cell = visualRect(model()->index(row, column));
    // Measured back from the cell's right edge. A picture 30 pixels wide is drawn 15 wide, yet a
    // press within the last 30 pixels opens the menu.
    return x > cell.right() - ArrowPicture(false).width();
  }

 protected:
  void mousePressEvent(QMouseEvent* event) override {
    const QPoint p = event->position().toPoint();
    const QModelIndex at = indexAt(p);
    // A press on an arrow leaves these cleared, so holding the button after the menu has closed
    // cannot start to drag the row.
    mDragRow = -1;
    mDragging = false;
    if (event->button() == Qt::LeftButton && at.isValid()) {
      if (InArrowZone(at.row(), at.column(), p.x())) {
        // The menu runs before the row is selected, as a click in the cell does.
        mOwner->CellClicked(at.row(), at.column(), p.x());
        // Selecting comes after the menu. If the row was not selected before, this selection fills
        // the option page with the kind just chosen; if it was, ChooseKind has already refreshed
        // the page.
        QTableWidget::mousePressEvent(event);
        return;
      }
      mDragRow = at.row();
      mPressAt = p;
    }
    QTableWidget::mousePressEvent(event);
  }
  void mouseMoveEvent(QMouseEvent* event) override {
    // The pointer must travel the platform's drag distance first, so that a slightly shaky click
    // still counts as a click.
    if (mDragRow >= 0 && (event->buttons() & Qt::LeftButton) &&
        (event->position().toPoint() - mPressAt).manhattanLength() >= QApplication::startDragDistance()) {
      mDragging = true;
      viewport()->setCursor(Qt::ClosedHandCursor);
      return;
    }
    // Once a drag runs, the base class gets no more moves and cannot change the selection under
    // the pointer.
    if (!mDragging) QTableWidget::mouseMoveEvent(event);
  }
  void mouseReleaseEvent(QMouseEvent* event) override {
    if (mDragging) {
      mDragging = false;
      viewport()->unsetCursor();
      const int from = mDragRow;
      mDragRow = -1;
      int to = rowAt(event->position().toPoint().y());
      // rowAt gives -1 where there is no row, as in the empty space below the last one; a row
      // dropped there goes to the end.
      if (to < 0) to = rowCount() - 1;
      if (from != to) mOwner->MoveRow(from, to);
      return;
    }
    mDragRow = -1;
    QTableWidget::mouseReleaseEvent(event);
  }
  void mouseDoubleClickEvent(QMouseEvent* event) override {
    const QModelIndex at = indexAt(event->position().toPoint());
    if (at.isValid() && at.column() == 4) {
      // The list has no edit triggers, so this call is what opens an editor, and only for the
      // delay.
      editItem(item(at.row(), 4));
      return;
    }
    QTableWidget::mouseDoubleClickEvent(event);
  }

 private:
  winAnimation* mOwner;
  int mDragRow = -1;
  bool mDragging = false;
  QPoint mPressAt;
};

// Draws the kind and start cells: the text on one line, shortened where the arrow begins, and the
// arrow at half its pixel size at the cell's right edge.
class winAnimation::ArrowDelegate : public QStyledItemDelegate {
 public:
  ArrowDelegate(StepList* list, QObject* parent) : QStyledItemDelegate(parent), mList(list) {}
  void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    QStyleOptionViewItem plain = option;
    initStyleOption(&plain, index);
    const QString text = plain.text;
    // The style draws background and selection with an empty text, and the text is then drawn by
    // hand. Left in place, it would appear twice and run under the arrow.
    plain.text.clear();
    QApplication::style()->drawControl(QStyle::CE_ItemViewItem, &plain, painter, plain.widget);
    const bool selected = option.state & QStyle::State_Selected;
    const QImage arrow = ArrowPicture(false);
    const QRect r = option.rect;
    // A cell 130 pixels wide and a picture 30 wide leave 130 - 30 - 4 = 96 pixels for the text. In
    // a very narrow column the width stops at 0.
    const int room = std::max(0, r.width() - arrow.width() - 4);
    painter->save();
    painter->setPen(selected ? option.palette.color(QPalette::HighlightedText) : option.palette.color(QPalette::Text));
    painter->drawText(QRect(r.left() + 4, r.top(), room, r.height()), Qt::AlignVCenter | Qt::AlignLeft,
                      option.fontMetrics.elidedText(text, Qt::ElideRight, room));
    if (mList->IsPopupCell(index.row(), index.column())) {
      const QImage picture = ArrowPicture(selected);
      // The picture is drawn at half its size in both directions, so that its right edge meets the
      // cell's. The + 1 is there because QRect::right() names the last pixel inside the rectangle.
      const QRectF target(r.right() + 1 - arrow.width() / 2.0, r.top(), picture.width() / 2.0, picture.height() / 2.0);
      painter->setRenderHint(QPainter::SmoothPixmapTransform);
      painter->drawImage(target, picture);
    }
    painter->restore();
  }

 private:
  StepList* mList;
};

QImage winAnimation::ArrowPicture(bool active) {
  // Both pictures are loaded at the first call and kept, as painting and hit testing ask for them
  // again and again.
  static const QImage normal = claControlPictures::Resource(QStringLiteral("picListPopupArrow.png"));
  static const QImage selected = claControlPictures::Resource(QStringLiteral("picListPopupArrowActive.png"));
  return active ? selected : normal;
}

// mLinkEditing must exist before BuildControls runs, since the link button there takes a plain
// pointer to it.
winAnimation::winAnimation(QWidget* parent)
    : claDialogWindow(parent), mLinkEditing(std::make_unique<LinkEditing>()) {
  setObjectName(QStringLiteral("winAnimation"));
  setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
  SetResizeable(false);
  SetPlacement(Placement::Default);
  setFixedSize(891, 450);
  BuildControls();
}

winAnimation::~winAnimation() = default;

QTableWidget* winAnimation::lstAnimation() const { return mList; }

// There is no cancel path: the result of ShowModal is not looked at, so the rows are written to
// `value` whichever way the window ends. The animation and its link have to outlive the call
// because the window only borrows them.
void winAnimation::Edit(claAnimation& animation, claAnimationValue& value) {
  winAnimation window(QApplication::activeWindow());
  window.SetAnimation(&animation);
  window.SetValue(value);
  window.ShowModal();
  // An edit still open in the delay column counts as typed.
  if (QWidget* focus = QApplication::focusWidget(); focus && window.mList->isAncestorOf(focus))
    window.mList->setFocus();
  window.GetValue(value);
  window.close();
}

void winAnimation::Event_Open() {
  setWindowTitle(Text("AnimationEditTitle"));
  SetActionButton(mOK);
}

QWidget* winAnimation::Page(int page) const { return mPages->widget(page); }

// Positions are given in window coordinates for every page. On a page the stack's corner is
// subtracted, so a label at 662, 43 lands at 20, 9. A negative page puts the label on the window
// itself, and a null key shows a percent sign.
QLabel* winAnimation::AddLabel(const char* name, const char* key, int page, int x, int y, int w, int h) {
  QWidget* parent = page < 0 ? static_cast<QWidget*>(this) : Page(page);
  auto* label = new QLabel(parent);
  label->setObjectName(QString::fromLatin1(name));
  label->setText(key ? Text(key) : QStringLiteral("%"));
  if (page >= 0) label->setGeometry(x - kPanelLeft, y - kPanelTop, w, h);
  else label->setGeometry(x, y, w, h);
  QFont small = label->font();
  small.setPointSizeF(small.pointSizeF() * 0.85);
  label->setFont(small);
  return label;
}

QLineEdit* winAnimation::AddText(const char* name, int page, int y) {
  auto* field = new QLineEdit(Page(page));
  field->setObjectName(QString::fromLatin1(name));
  field->setGeometry(742 - kPanelLeft, y - kPanelTop, 61, 18);
  connect(field, &QLineEdit::textChanged, this, [this] {
    // The signal also comes when ShowOptions fills the field. Saving then would overwrite the
    // step's options with a page that still shows parts of another step.
    if (!mSaveLock) OptionChanged();
  });
  return field;
}

QComboBox* winAnimation::AddPopup(const char* name, int page, int y, const char* family) {
  auto* popup = new QComboBox(Page(page));
  popup->setObjectName(QString::fromLatin1(name));
  popup->setGeometry(742 - kPanelLeft, y - kPanelTop, 129, 20);
  for (const WordRow& row : Family(family)) {
    if (!row.caption) {
      // Separators take up an index too: "top" is the fourth origin but stands at index 4, not 3.
      // Items are therefore found and saved by tag, never by position.
      popup->insertSeparator(popup->count());
      continue;
    }
    popup->addItem(Text(row.caption), QString::fromLatin1(row.tag));
  }
  popup->setCurrentIndex(0);
  connect(popup, &QComboBox::currentIndexChanged, this, [this] {
    if (!mSaveLock) OptionChanged();
  });
  return popup;
}

claSoundPopup* winAnimation::AddSound(const char* name, int page, int y) {
  auto* popup = new claSoundPopup(Page(page));
  popup->setObjectName(QString::fromLatin1(name));
  popup->setGeometry(742 - kPanelLeft, y - kPanelTop, 129, 20);
  popup->EnsureOpen();
  // SaveOptions itself keeps the half-filled page from being saved while a step is shown.
  connect(popup, &claSoundPopup::Change, this, &winAnimation::OptionChanged);
  // Kept so that SetAnimation can give each sound popup the base it belongs to.
  mSounds.push_back(popup);
  return popup;
}

QCheckBox* winAnimation::AddCheck(const char* name, int page, int y) {
  auto* box = new QCheckBox(Page(page));
  box->setObjectName(QString::fromLatin1(name));
  box->setGeometry(662 - kPanelLeft, y - kPanelTop, 209, 15);
  box->setText(Text("AnimationEditFade"));
  connect(box, &QCheckBox::toggled, this, [this] {
    if (!mSaveLock) OptionChanged();
  });
  return box;
}

// `key` must be one of the names OptionKeys gives for the kinds of this page. A control bound
// under another name is neither filled nor saved.
void winAnimation::Bind(int page, const char* key, QWidget* control, char conversion) {
  mOptions.push_back({page, QString::fromLatin1(key), control, conversion});
}

void winAnimation::BuildControls() {
  mOK = new claDialogButton(this);
  mOK->setObjectName(QStringLiteral("pusOK"));
  mOK->setText(Text("ButtonOk"));
  mOK->setGeometry(757, 410, 114, 20);
  mOK->setDefault(true);

  mList = new StepList(this);
  mList->setObjectName(QStringLiteral("lstAnimation"));
  mList->setGeometry(20, 14, 623, 382);
  mList->setColumnCount(kColumns);
  mList->setHorizontalHeaderLabels({QStringLiteral("#"), Text("AnimationEditHeadingItem"),
                                    Text("AnimationEditHeadingAnimation"), Text("AnimationEditHeadingStart"),
                                    Text("AnimationEditHeadingDelay"), QString()});
  // The options belong to the row as one of its cells, so they move and vanish with the step
  // without further work.
  mList->setColumnHidden(kOptionsColumn, true);
  mList->setSelectionBehavior(QAbstractItemView::SelectRows);
  mList->setSelectionMode(QAbstractItemView::SingleSelection);
  mList->setEditTriggers(QAbstractItemView::NoEditTriggers);
  // The order of the rows is the order of the steps, and sorting would rearrange the animation.
  mList->setSortingEnabled(false);
  mList->verticalHeader()->setVisible(false);
  // Rows of one fixed height under a header of the same: the arrows are drawn at a fixed size.
  mList->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
  mList->verticalHeader()->setDefaultSectionSize(20);
  mList->horizontalHeader()->setFixedHeight(20);
  mList->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  mList->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
  mList->horizontalHeader()->setStretchLastSection(true);
  mList->setColumnWidth(0, 25);
  mList->setColumnWidth(1, 150);
  mList->setColumnWidth(2, 130);
  mList->setColumnWidth(3, 150);
  auto* arrows = new ArrowDelegate(mList, mList);
  mList->setItemDelegateForColumn(2, arrows);
  mList->setItemDelegateForColumn(3, arrows);
  connect(mList, &QTableWidget::itemSelectionChanged, this, &winAnimation::SelectionChanged);
  // Reports every cell changed while the list's signals are not blocked; DelayEdited picks out the
  // delay column.
  connect(mList, &QTableWidget::itemChanged, this, [this](QTableWidgetItem* item) {
    if (item) DelayEdited(item->row(), item->column());
  });

  mRemove = claMiniButton::CreateListButton(this, QStringLiteral("canRemove"), QStringLiteral("picIconDelete"),
                                            Text("AnimationEditDeleteAnimation"));
  mRemove->setGeometry(54, 408, 22, 22);
  mRemove->setEnabled(false);
  connect(mRemove, &claMiniButton::Action, this, &winAnimation::RemoveStep);

  mAdd = claMiniButton::CreateListButton(this, QStringLiteral("canAdd"), QStringLiteral("picIconAdd"),
                                         Text("AnimationEditAddAnimation"));
  mAdd->setGeometry(20, 408, 22, 22);
  mAdd->Type = claMiniButton::MenuButton;
  // The entries are built each time the menu is about to open, so they reflect the animation set
  // at that moment. The tag of the chosen entry travels through MenuAction to AddStep.
  connect(mAdd, &claMiniButton::ConstructingMenu, this, [this] {
    for (const AddEntry& entry : AddMenuEntries()) {
      if (entry.separator) mAdd->AddSeperator();
      else mAdd->AddMenuItem(entry.caption, entry.enabled, entry.tag);
    }
  });
  connect(mAdd, &claMiniButton::MenuAction, this, &winAnimation::AddStep);

  mCorrectEntries = new QTimer(this);
  mCorrectEntries->setObjectName(QStringLiteral("timAnimationCorrectEntries"));
  mCorrectEntries->setSingleShot(true);
  mCorrectEntries->setInterval(0);
  connect(mCorrectEntries, &QTimer::timeout, this, &winAnimation::CorrectEntries);

  mRepeat = claMiniButton::CreateListButton(this, QStringLiteral("canRepeat"), QStringLiteral("picIconRepeat"),
                                            Text("AnimationEditRepeat"));
  mRepeat->setGeometry(88, 408, 22, 22);
  mRepeat->Type = claMiniButton::ToggleButton;

  mPages = new QStackedWidget(this);
  mPages->setObjectName(QStringLiteral("pagOptions"));
  mPages->setGeometry(kPanelLeft, kPanelTop, 249, 362);
  // The index in the stack is the page number that OptionPage returns, so the pages have to be
  // added in this order. They must also exist before any control is placed, because Page looks
  // them up here.
  for (int i = 0; i <= 10; ++i) {
    auto* page = new QWidget(mPages);
    page->setObjectName(QStringLiteral("pagOptions%1").arg(i));
    mPages->addWidget(page);
  }
  QLabel* explanation = AddLabel("Label1", "AnimationEditItemsExplanation", 0, 662, 42, 209, 274);
  explanation->setWordWrap(true);
  explanation->setAlignment(Qt::AlignLeft | Qt::AlignTop);

  QLabel* heading = AddLabel("Label2", "AnimationEditOptions", -1, 662, 14, 209, 20);
  QFont bold = font();
  bold.setBold(true);
  heading->setFont(bold);

  // The sound row of every page but 0 and 9; the duration row of every page from 2 on.
  struct SoundRow {
    int page;
    const char* label;
    const char* popup;
    int y;
  };
  for (const SoundRow& r : {SoundRow{1, "Label44", "popSound1", 41}, SoundRow{2, "Label51", "popSound2", 39},
                            SoundRow{3, "Label50", "popSound3", 39}, SoundRow{4, "Label49", "popSound4", 39},
                            SoundRow{5, "Label48", "popSound5", 39}, SoundRow{6, "Label47", "popSound6", 39},
                            SoundRow{7, "Label46", "popSound7", 39}, SoundRow{8, "Label45", "popSound8", 39},
                            SoundRow{10, "Label58", "popSound10", 39}}) {
    AddLabel(r.label, "AnimationEditSoundEffect", r.page, 662, 43, 76, 12);
    // Page 9 has neither of these rows: a link step keeps its link in the options column instead
    // of pairs of key and value.
    Bind(r.page, "sound", AddSound(r.popup, r.page, r.y), 'S');
  }
  struct DurationRow {
    int page;
    const char* label;
    const char* field;
    const char* unit;
  };
  for (const DurationRow& r :
       {DurationRow{2, "Label3", "txtDuration2", "Label4"}, DurationRow{3, "Label5", "txtDuration3", "Label6"},
        DurationRow{4, "Label26", "txtDuration4", "Label27"}, DurationRow{5, "Label30", "txtDuration5", "Label31"},
        DurationRow{6, "Label34", "txtDuration6", "Label35"}, DurationRow{7, "Label37", "txtDuration7", "Label38"},
        DurationRow{8, "Label40", "txtDuration8", "Label41"}, DurationRow{10, "Label54", "txtDuration10", "Label55"}}) {
    AddLabel(r.label, "AnimationEditDuration", r.page, 662, 69, 68, 12);
    Bind(r.page, "duration", AddText(r.field, r.page, 67), 'D');
    AddLabel(r.unit, "AnimationEditSeconds", r.page, 811, 69, 60, 12);
  }

  // Page 3: drive in and out.
  AddLabel("Label25", "AnimationEditMotion", 3, 662, 97, 68, 13);
  Bind(3, "easing", AddPopup("popEasing3", 3, 93, "easing"), 'P');
  AddLabel("Label7", "AnimationEditDirection", 3, 662, 126, 68, 13);
  Bind(3, "direction", AddPopup("popDirection3", 3, 122, "direction"), 'P');
  AddLabel("Label24", "AnimationEditRotation", 3, 662, 155, 68, 13);
  Bind(3, "rotation", AddPopup("popRotation3", 3, 151, "rotation"), 'P');
  Bind(3, "fade", AddCheck("cheFade3", 3, 180), 'F');
  // Page 4: scale up and down.
  AddLabel("Label29", "AnimationEditMotion", 4, 662, 97, 68, 13);
  Bind(4, "easing", AddPopup("popEasing4", 4, 93, "easing"), 'P');
  AddLabel("Label28", "AnimationEditRotation", 4, 662, 126, 68, 13);
  Bind(4, "rotation", AddPopup("popRotation4", 4, 122, "rotation"), 'P');
  Bind(4, "fade", AddCheck("cheFade4", 4, 151), 'F');
  // Page 5: puff in and out.
  AddLabel("Label33", "AnimationEditMotion", 5, 662, 97, 68, 13);
  Bind(5, "easing", AddPopup("popEasing5", 5, 93, "easing"), 'P');
  AddLabel("Label32", "AnimationEditRotation", 5, 662, 126, 68, 13);
  Bind(5, "rotation", AddPopup("popRotation5", 5, 122, "rotation"), 'P');
  // Page 6: wipe in and out.
  AddLabel("Label36", "AnimationEditOrigin", 6, 662, 97, 68, 13);
  Bind(6, "origin", AddPopup("popOrigin6", 6, 93, "origin"), 'P');
  // Page 7: bounce, pulsate, shake.
  AddLabel("Label39", "AnimationEditTimes", 7, 662, 95, 68, 12);
  Bind(7, "times", AddText("txtTimes7", 7, 93), 'T');
  // Page 8: move.
  AddLabel("Label65", "AnimationEditMotion", 8, 662, 97, 68, 13);
  Bind(8, "easing", AddPopup("popEasing8", 8, 93, "easing"), 'P');
  AddLabel("Label42", "AnimationEditLeft", 8, 662, 123, 68, 12);
  Bind(8, "left", AddText("txtLeft8", 8, 121), 'I');
  AddLabel("Label66", "AnimationEditPixels", 8, 811, 123, 60, 12);
  AddLabel("Label43", "AnimationEditTop", 8, 662, 149, 68, 12);
  Bind(8, "top", AddText("txtTop8", 8, 147), 'I');
  AddLabel("Label67", "AnimationEditPixels", 8, 811, 149, 60, 12);
  AddLabel("Label52", "AnimationEditRotation", 8, 662, 175, 68, 14);
  Bind(8, "degree", AddText("txtDegree8", 8, 173), 'I');
  AddLabel("Label53", "AnimationEditDegrees", 8, 811, 175, 60, 12);
  // Page 9: the link step.
  AddLabel("Label17", "AnimationEditLink", 9, 662, 43, 68, 12);
  mLinkButton = new claPushButtonLink(Text("ButtonChoose..."), Page(9));
  mLinkButton->setObjectName(QStringLiteral("pusLink9"));
  mLinkButton->setGeometry(742 - kPanelLeft, 43 - kPanelTop, 129, 15);
  mLinkButton->Link = mLinkEditing.get();
  // The chosen link goes into the step only; the animation is stored once, when the editor closes,
  // as the one undo step of the whole edit.
  connect(mLinkButton, &claPushButtonLink::Action, this, [this] {
    const int row = SelectedRow();
    if (row >= 0) SaveOptions(CellInt(row, 2));
  });
  // Page 10: transform.
  AddLabel("Label56", "AnimationEditOpacity", 10, 662, 95, 68, 12);
  Bind(10, "opacity", AddText("txtOpacity10", 10, 93), 'I');
  AddLabel("Label61", nullptr, 10, 811, 95, 60, 12);
  AddLabel("Label57", "AnimationEditScale", 10, 662, 119, 68, 14);
  Bind(10, "scale", AddText("txtScale10", 10, 119), 'I');
  AddLabel("Label62", nullptr, 10, 811, 121, 60, 12);
  AddLabel("Label59", "AnimationEditBlur", 10, 662, 147, 68, 14);
  Bind(10, "blur", AddText("txtBlur10", 10, 145), 'I');
  AddLabel("Label60", "AnimationEditPixels", 10, 811, 147, 60, 12);
  AddLabel("Label64", "AnimationEditGrayscale", 10, 662, 173, 68, 14);
  Bind(10, "grayscale", AddText("txtGrayscale10", 10, 171), 'I');
  AddLabel("Label63", nullptr, 10, 811, 173, 60, 12);

  // The kind menu: entrances, effects, exits.
  mAnimationMenu = std::make_unique<QMenu>();
  // Numbers are the stored kinds and -1 is a separator. Kind 16, which OptionPage sends to the
  // link page, is not offered, so a step cannot be turned into a link step here. GetAnimationName
  // takes its names from this menu too, so a kind left out has an empty name in the list.
  for (const qint64 kind : {0, 2, 4, 6, 8, 10, -1, 12, 13, 14, 15, 17, -1, 1, 3, 5, 7, 9, 11}) {
    if (kind < 0) {
      mAnimationMenu->addSeparator();
      continue;
    }
    QAction* entry = mAnimationMenu->addAction(Multilingual::GetString(claAnimationKinds::CaptionKey(kind)));
    entry->setData(kind);
    entry->setCheckable(true);
  }
  mPages->setCurrentIndex(0);
}

// Has to come before a step is selected: a link page shown without a link object is neither filled
// nor saved. A null animation clears the link and the base of each sound popup.
void winAnimation::SetAnimation(claAnimation* animation) {
  mAnimation = animation;
  mLinkEditing->link = animation ? animation->Link : nullptr;
  for (claSoundPopup* sound : mSounds) sound->Base = animation ? animation->Base() : nullptr;
}

QString winAnimation::GetAnimationName(qint64 kind) const {
  if (kind == claAnimationKinds::kLink) return QStringLiteral("-");
  for (QAction* entry : mAnimationMenu->actions())
    if (!entry->isSeparator() && entry->data().toLongLong() == kind) return entry->text();
  return {};
}

// Names the step this row waits for or runs with. Rows that start together form a group, and the
// group is named after its first row, the nearest one above with start 0. With starts 0, 1, 1, 0
// the third row runs with 1 and the fourth comes after 1.
QString winAnimation::GetStartText(qint64 start, int row) const {
  // The first row shows this whatever start it holds. The stored start is kept and counts again
  // when the row is moved down.
  if (row <= 0) return Text("AnimationEditImmediately");
  int n = std::min(mList->rowCount() - 1, row - 1);
  while (n >= 0 && CellInt(n, 3) != 0) --n;
  // If no row above has start 0, the search ends at -1 and the first step is named.
  const QString k = QString::number(std::max(0, n) + 1);
  if (start == 0) return Multilingual::GetString(QStringLiteral("AnimationEditAfter"), k);
  if (start == 1) return Multilingual::GetString(QStringLiteral("AnimationEditSimultaneouslyWith"), k);
  return {};
}

// Numbers and start texts depend on the rows above, so they are renewed for the whole list after a
// step is removed, moved or given another start. The tags are only read.
void winAnimation::CorrectEntries() {
  const QSignalBlocker quiet(mList);
  for (int i = 0; i < mList->rowCount(); ++i) {
    mList->item(i, 0)->setText(QString::number(i + 1));
    mList->item(i, 3)->setText(GetStartText(CellInt(i, 3), i));
  }
  mList->viewport()->update();
}

int winAnimation::OptionPage(qint64 kind) {
  if (kind < 0 || kind > claAnimationKinds::kLastKind) return 0;
  // Up to 11 an entrance and its exit are neighbours and share a page: kinds 0 and 1 use page 1, 6
  // and 7 use page 4, 10 and 11 use page 6.
  if (kind <= 11) return int(kind / 2) + 1;
  if (kind <= 14) return 7;
  if (kind == 15) return 8;
  if (kind == 16) return 9;
  return 10;
}

// Column 1 holds the object id, column 2 the kind and column 3 the start. A missing cell or one
// without a tag reads 0, so a caller cannot tell it from a stored 0.
qint64 winAnimation::CellInt(int row, int column) const {
  const QTableWidgetItem* cell = mList->item(row, column);
  return cell ? cell->data(Qt::UserRole).toLongLong() : 0;
}

int winAnimation::SelectedRow() const {
  const QList<QTableWidgetItem*> selected = mList->selectedItems();
  // Whole rows are selected and only one at a time, so the first item's row stands for all of
  // them.
  return selected.isEmpty() ? -1 : selected.first()->row();
}

QString winAnimation::ObjectText(qint64 objectId, const QString& htmlId, bool missing) const {
  // Object id 0 marks a step that opens a link and has no object of its own.
  if (objectId == 0) return Text("AnimationEditOpenLink");
  if (missing) return Multilingual::GetString(QStringLiteral("AnimationEditItemMissing"), htmlId);
  return htmlId;
}

void winAnimation::AddRow(qint64 objectId, const QString& htmlId, bool missing, qint64 kind, qint64 start, double delay,
                          const QString& options) {
  // Filling the delay cell would otherwise raise itemChanged and run DelayEdited on a row that is
  // not complete yet.
  const QSignalBlocker quiet(mList);
  const int row = mList->rowCount();
  mList->insertRow(row);
  const auto cell = [&](int column, const QString& text, const QVariant& tag) {
    auto* item = new QTableWidgetItem(text);
    Qt::ItemFlags flags = Qt::ItemIsSelectable | Qt::ItemIsEnabled;
    if (column == 4) flags |= Qt::ItemIsEditable;
    item->setFlags(flags);
    if (tag.isValid()) item->setData(Qt::UserRole, tag);
    mList->setItem(row, column, item);
    return item;
  };
  cell(0, QString::number(row + 1), {});
  QTableWidgetItem* object = cell(1, ObjectText(objectId, htmlId, missing), objectId);
  // A missing object's cell shows a message instead of the id, so the real id is kept under its
  // own role. That the role is set at all is what tells GetValue the object is missing.
  object->setData(kMissingRole, missing ? QVariant(htmlId) : QVariant());
  if (missing) object->setForeground(QColor(0xb0, 0x30, 0x30));
  cell(2, GetAnimationName(kind), kind);
  cell(3, QString(), start);
  cell(4, ShownNumber(delay), {});
  cell(5, options, {});
  mList->item(row, 3)->setText(GetStartText(start, row));
}

void winAnimation::SetValue(const claAnimationValue& value) {
  // Emptied first, as AddRow only appends. The steps must be added in their order because each
  // start text looks at the rows already there.
  mList->setRowCount(0);
  mRepeat->Value = value.repeat;
  mRepeat->update();
  for (const claAnimationStep& step : value.steps)
    AddRow(step.objectId, step.htmlId, step.missing, step.kind, step.start, step.delay, step.options);
}

// Rebuilds the steps from the cells alone and drops those `value` held before. The delay is parsed
// from its shown text: 0.5 shown as "0,5" is read with the same locale and comes back as 0.5.
void winAnimation::GetValue(claAnimationValue& value) const {
  value.repeat = mRepeat->Value;
  value.steps.clear();
  for (int i = 0; i < mList->rowCount(); ++i) {
    claAnimationStep step;
    const QTableWidgetItem* object = mList->item(i, 1);
    step.objectId = CellInt(i, 1);
    step.missing = object->data(kMissingRole).isValid();
    step.htmlId = step.missing ? object->data(kMissingRole).toString() : object->text();
    // The cell of a link step shows a caption, which must not be stored as an object's id.
    if (step.objectId == 0) step.htmlId.clear();
    step.kind = CellInt(i, 2);
    step.start = CellInt(i, 3);
    step.delay = FieldNumber(mList->item(i, 4)->text());
    step.options = mList->item(i, kOptionsColumn)->text();
    value.steps.push_back(std::move(step));
  }
}

// Without a selected row the first page with its explanation is shown and there is nothing to
// remove. Both menus and buttons rely on this running after each change of selection.
void winAnimation::SelectionChanged() {
  const int row = SelectedRow();
  mRemove->setEnabled(row >= 0);
  if (row < 0) mPages->setCurrentIndex(0);
  else ShowOptions(CellInt(row, 2));
  mRemove->update();
}

void winAnimation::ShowOptions(qint64 kind) {
  // Released however the filling ends, so that later edits are saved.
  struct Lock {
    bool& flag;
    explicit Lock(bool& f) : flag(f) { flag = true; }
    ~Lock() { flag = false; }
  } lock(mSaveLock);
  const int page = OptionPage(kind);
  mPages->setCurrentIndex(page);
  const int row = SelectedRow();
  // Page 0 has no controls, and without a row there is no text to fill them from.
  if (page == 0 || row < 0) return;
  const QString options = mList->item(row, kOptionsColumn)->text();
  if (page == 9) {
    // The link object is shared by all link steps, so it has to carry this step's link before the
    // button can open the dialog on it.
    if (mLinkEditing->link) mLinkEditing->link->Link = options;
    return;
  }
  const QStringList fields = options.split(u'\t');
  const QStringList& keys = claAnimationKinds::OptionKeys(kind);
  for (qsizetype i = 0; i < keys.size(); ++i) {
    // The text alternates keys and values, and values are taken by position: key number i has its
    // value at 2 * i + 1. If the keys are sound and duration, their values are fields 1 and 3. A
    // text that is too short gives empty values, which also clears what an earlier step left in a
    // text field.
    const QString value = 2 * i + 1 < fields.size() ? fields[2 * i + 1] : QString();
    for (const OptionControl& c : mOptions) {
      if (c.page != page || c.key != keys[i]) continue;
      switch (c.conversion) {
        case 'S': static_cast<claSoundPopup*>(c.control)->SetFile(value); break;
        // A stored duration is turned into the user's notation, while whole numbers are shown as
        // they are stored.
        case 'D': static_cast<QLineEdit*>(c.control)->setText(ShownNumber(claLink::NumericValue(value))); break;
        case 'I':
        case 'T': static_cast<QLineEdit*>(c.control)->setText(value); break;
        case 'F': static_cast<QCheckBox*>(c.control)->setChecked(value == u"yes"); break;
        case 'P': {
          auto* popup = static_cast<QComboBox*>(c.control);
          const int at = popup->findData(value);
          if (at >= 0) popup->setCurrentIndex(at);
          else if (popup->objectName() == u"popEasing8") popup->setCurrentIndex(0);
          break;
        }
      }
    }
  }
}

// Writes the page as a whole, not just the control that changed, so `kind` must be the kind of the
// selected row whose page is showing. It does nothing during filling, without a selection or for a
// kind without a page.
void winAnimation::SaveOptions(qint64 kind) {
  if (mSaveLock) return;
  const int row = SelectedRow();
  const int page = OptionPage(kind);
  if (row < 0 || page == 0) return;
  QString text;
  if (page == 9) {
    // Without a link object the step keeps the options it has.
    if (!mLinkEditing->link) return;
    text = mLinkEditing->link->Link;
  } else {
    QStringList out;
    for (const QString& key : claAnimationKinds::OptionKeys(kind)) {
      // A key with no control on this page is still written, with an empty value. Dropping it
      // would shift the later pairs away from the positions ShowOptions reads.
      QString value;
      for (const OptionControl& c : mOptions) {
        if (c.page != page || c.key != key) continue;
        switch (c.conversion) {
          case 'S': value = static_cast<claSoundPopup*>(c.control)->GetFile(); break;
          case 'D':
            value = claAnimationValue::NumberText(FieldNumber(static_cast<QLineEdit*>(c.control)->text()));
            break;
          // Text that is no number is saved as 0, and "12.6" as 13.
          case 'I': value = QString::number(RoundedField(static_cast<QLineEdit*>(c.control)->text())); break;
          case 'T':
            // At least one repetition is kept: 0, a negative number or an empty field is saved as
            // 1. The field itself goes on showing what was typed.
            value = QString::number(std::max<qint64>(1, RoundedField(static_cast<QLineEdit*>(c.control)->text())));
            break;
          case 'F': value = static_cast<QCheckBox*>(c.control)->isChecked() ? QStringLiteral("yes") : QStringLiteral("no"); break;
          case 'P': value = static_cast<QComboBox*>(c.control)->currentData().toString(); break;
        }
      }
      out << key << value;
    }
    text = out.join(u'\t');
  }
  const QSignalBlocker quiet(mList);
  mList->item(row, kOptionsColumn)->setText(text);
}

void winAnimation::OptionChanged() {
  const int row = SelectedRow();
  if (row >= 0) SaveOptions(CellInt(row, 2));
}

// Objects carry their id as the tag and the link entry carries a string, which is how AddStep
// tells them apart. Page objects come first, then those of the template areas with the area's
// name. Without an animation the menu is empty.
std::vector<winAnimation::AddEntry> winAnimation::AddMenuEntries() const {
  std::vector<AddEntry> entries;
  if (!mAnimation) return entries;
  for (const auto& [id, htmlId] : mAnimation->PageObjects.Entries())
    entries.push_back({Multilingual::GetString(QStringLiteral("AnimationEditItem"), htmlId), true, id});
  // The line is added only between two groups that both have entries.
  if (!mAnimation->PageObjects.IsEmpty() && !mAnimation->AreaObjects.IsEmpty()) entries.push_back({{}, false, {}, true});
  for (const auto& [id, htmlId] : mAnimation->AreaObjects.Entries()) {
    const QString* area = mAnimation->AreaObjectsBase.Find(id);
    entries.push_back({Multilingual::GetString(QStringLiteral("AnimationEditItemTemplateArea"), htmlId,
                                               area ? *area : QString()),
                       true, id});
  }
  // Stands in for the objects and cannot be chosen; the link entry below is offered all the same.
  if (entries.empty()) entries.push_back({Text("AnimationEditNoItemsAvailable"), false, {}});
  entries.push_back({{}, false, {}, true});
  entries.push_back({Text("AnimationEditOpenLink"), true, kLinkTag});
  return entries;
}

void winAnimation::AddStep(const QVariant& tag) {
  // The type is checked before the text, as an id can be converted to a string as well.
  if (tag.typeId() == QMetaType::QString && tag.toString() == kLinkTag) {
    AddRow(0, QString(), false, claAnimationKinds::kLink, 0, 0, QString());
  } else {
    qint64 id = tag.toLongLong();
    const QString htmlId = mAnimation ? mAnimation->GetPageObject(id, QString()) : QString();
    // A new step begins as kind 0 with no delay, starts after the step before it and gets the
    // default options of that kind.
    AddRow(id, htmlId, false, 0, 0, 0, claAnimationKinds::GetDefaultOptions(0, QString()));
  }
  // Selecting the new row runs SelectionChanged, which brings up its option page.
  mList->selectRow(mList->rowCount() - 1);
}

void winAnimation::RemoveStep() {
  const int k = SelectedRow();
  if (k < 0) return;
  mList->removeRow(k);
  if (k > 0) {
    // The row above takes over the selection, so pressing the button repeatedly removes steps from
    // there upwards.
    mList->selectRow(k - 1);
  } else {
    // Removing the first row leaves no step selected.
    mList->setCurrentIndex(QModelIndex());
    mList->clearSelection();
  }
  // Called directly so that the page and the button fit the rows left, even if the selection did
  // not report a change.
  SelectionChanged();
  CorrectEntries();
}

// `to` is the row's index after the move and needs no correction in either direction. Moving B
// from 1 to 3 in A B C D E leaves A C D E, and inserting at 3 gives A C D B E.
void winAnimation::MoveRow(int from, int to) {
  const int count = mList->rowCount();
  if (from < 0 || from >= count || to < 0 || to >= count || from == to) return;
  {
    const QSignalBlocker quiet(mList);
    std::vector<QTableWidgetItem*> cells;
    // removeRow deletes the items still in the row, so they are taken out first. Moving the items
    // themselves keeps their tags, the missing mark and the options.
    for (int c = 0; c < kColumns; ++c) cells.push_back(mList->takeItem(from, c));
    mList->removeRow(from);
    mList->insertRow(to);
    for (int c = 0; c < kColumns; ++c) mList->setItem(to, c, cells[size_t(c)]);
  }
  // Outside the block above on purpose: the selection signal must get through so that the page
  // follows the moved step.
  mList->selectRow(to);
  // The numbers and start texts follow once the move's event is over.
  mCorrectEntries->start();
}

// The new options are made from the new kind and the old text, and replace that text in the hidden
// column. Link steps are refused, as their options are a link.
void winAnimation::ChooseKind(int row, qint64 kind) {
  if (row < 0 || row >= mList->rowCount() || CellInt(row, 2) == claAnimationKinds::kLink) return;
  {
    const QSignalBlocker quiet(mList);
    mList->item(row, 2)->setText(GetAnimationName(kind));
    mList->item(row, 2)->setData(Qt::UserRole, kind);
    mList->item(row, kOptionsColumn)->setText(
        claAnimationKinds::GetDefaultOptions(kind, mList->item(row, kOptionsColumn)->text()));
  }
  // The menu can be opened on a row that is not selected, and the page then still belongs to
  // another step.
  if (SelectedRow() == row) ShowOptions(kind);
}

void winAnimation::ChooseStart(int row, qint64 start) {
  if (row < 1 || row >= mList->rowCount()) return;
  {
    const QSignalBlocker quiet(mList);
    mList->item(row, 3)->setData(Qt::UserRole, start);
  }
  // Later rows may now name another step. With starts 0, 0, 1 the third row runs with 2; once the
  // second has start 1 as well, the third runs with 1.
  CorrectEntries();
}

void winAnimation::CellClicked(int row, int column, int) {
  if (column == 2) {
    const qint64 kind = CellInt(row, 2);
    for (QAction* entry : mAnimationMenu->actions())
      if (!entry->isSeparator()) entry->setChecked(entry->data().toLongLong() == kind);
    QAction* chosen = mAnimationMenu->exec(QCursor::pos());
    // exec waits until the menu closes and gives null when it was dismissed, which leaves the step
    // unchanged.
    if (chosen && !chosen->isSeparator()) ChooseKind(row, chosen->data().toLongLong());
    return;
  }
  if (column == 3 && row >= 1) {
    QMenu menu;
    for (const qint64 start : {0, 1}) {
      // Both entries name the same earlier step, since GetStartText searches from the row and uses
      // `start` only for the wording.
      QAction* entry = menu.addAction(GetStartText(start, row));
      entry->setData(start);
      entry->setCheckable(true);
      entry->setChecked(CellInt(row, 3) == start);
    }
    QAction* chosen = menu.exec(QCursor::pos());
    if (chosen) ChooseStart(row, chosen->data().toLongLong());
  }
}

// Puts a typed delay into the form ShownNumber gives: "2s" becomes "2", and text without a number
// becomes "0". GetValue would read the same number from either form.
void winAnimation::DelayEdited(int row, int column) {
  if (column != 4 || row < 0) return;
  QTableWidgetItem* cell = mList->item(row, 4);
  const QString shown = ShownNumber(FieldNumber(cell->text()));
  if (shown == cell->text()) return;
  // Without this, setting the text would raise itemChanged again and call this method from within
  // itself.
  const QSignalBlocker quiet(mList);
  cell->setText(shown);
}
