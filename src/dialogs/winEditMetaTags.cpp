/*
 * Edits the meta tags of a page or of the whole project in a two-page dialog. Edit is the way in:
 * it shows the dialog, Fill copies the stored values into the controls, and after OK Apply
 * compares the controls with the store and writes what differs. When the tags have GlobalTags,
 * their values appear as default rows, placeholders, cue labels and default pictures, so an empty
 * field shows what it inherits. IconChanged and PreviewChanged record user actions on the two
 * pictures, since these are not compared by content. Control positions are given in dialog
 * coordinates and corrected by Arrange once the dialog is shown.
 */
#include "winEditMetaTags.h"

#include "Multilingual.h"
#include "claColorEditField.h"
#include "claColorField.h"
#include "claControlPictures.h"
#include "claCueLabel.h"
#include "claDialogButton.h"
#include "claDynamicVariables.h"
#include "claGraphicsLibrary.h"
#include "claIconCanvas.h"
#include "claMedia.h"
#include "claMetaTags.h"
#include "claProject.h"
#include "claTextAreaDisallowNewLine.h"
#include "claUndoManager.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRandomGenerator>
#include <QTabWidget>
#include <algorithm>
#include <vector>

// Shared by all instances, so the next dialog opens on the page where the last one was closed.
int winEditMetaTags::RememberedTab = 0;

namespace {
QString Text(const char* key) { return Multilingual::GetString(QString::fromLatin1(key)); }

// Where a control stands, in the dialog's coordinates: Arrange reads it back.
constexpr const char* kPlace = "solvantoPlace";

// Creates a named control and stores its rectangle as a property. The geometry set here is
// provisional, because the rectangle is measured from the dialog and not from the parent; Arrange
// converts it.
template <class T> T* Make(QWidget* parent, const char* name, QRect place) {
  auto* control = new T(parent);
  control->setObjectName(QString::fromLatin1(name));
  control->setProperty(kPlace, place);
  control->setGeometry(place);
  return control;
}

QLabel* Caption(QWidget* parent, const char* name, QRect place, const char* key, bool bold = false,
                bool multiLine = false) {
  auto* label = Make<QLabel>(parent, name, place);
  label->setText(Text(key));
  label->setWordWrap(multiLine);
  // A caption of several lines starts at the top of its rectangle; a single line is centred to
  // stand level with its field.
  label->setAlignment(Qt::AlignLeft | (multiLine ? Qt::AlignTop : Qt::AlignVCenter));
  if (bold) {
    QFont font = label->font();
    font.setBold(true);
    label->setFont(font);
  }
  return label;
}

// The numbered suggestions "prefix1", "prefix2", ... up to the first that has no text, sorted.
QStringList Suggestions(const QString& prefix) {
  QStringList list;
  // Numbers are tried from 1 without a gap: with texts for 1, 2 and 4 the list ends after 2.
  for (int n = 1;; ++n) {
    const QString text = Multilingual::GetString(prefix + QString::number(n));
    // An answer that is empty or is the key itself counts as having no text.
    if (text.isEmpty() || text == prefix + QString::number(n)) break;
    list << text;
  }
  // The order follows the user's locale, so it can differ from the numbering.
  std::sort(list.begin(), list.end(), [](const QString& a, const QString& b) { return a.localeAwareCompare(b) < 0; });
  return list;
}

// The picture a media key gives, or none for no entry and for bytes that do not decode.
QImage PictureOf(claProject* project, qint64 key) {
  // Keys start at 1, so a stored 0 means no picture.
  if (!project || key < 1 || !project->Media().HasEntry(key)) return {};
  const QImage picture = project->Media().GetPicture(key, 0, 0);
  // Copies of a QImage share one cache key, so equal keys show that the library answered with its
  // icon for damaged files; no pixels are compared.
  if (picture.isNull() || picture.cacheKey() == claMedia::DamagedFileIcon().cacheKey()) return {};
  return picture;
}

// A popup of stored values: the default row (naming the project's choice for a page), a
// separator, then the rows; the row carrying the record's value is selected, else the default.
void FillValuePopup(QComboBox& popup, const std::vector<std::pair<const char*, const char*>>& rows,
                    const QString& own, const QString& global, QString (*displayName)(const QString&)) {
  popup.clear();
  // The name stays empty without a global value or when displayName does not know it; the default
  // row then carries its plain caption.
  const QString name = global.isEmpty() ? QString() : displayName(global);
  popup.addItem(name.isEmpty() ? Text("MetaTagsDefault") : Multilingual::GetString(QStringLiteral("MetaTagsDefaultGlobal"), name),
                QString());
  // The separator occupies index 1, so the value rows begin at 2, where the search below starts.
  popup.insertSeparator(1);
  for (const auto& [key, value] : rows) popup.addItem(Text(key), QString::fromLatin1(value));
  popup.setCurrentIndex(0);
  // The comparison ignores letter case, so a stored "NoIndex" still selects the "noindex" row.
  for (int i = 2; i < popup.count(); ++i)
    if (!own.isEmpty() && popup.itemData(i).toString().compare(own, Qt::CaseInsensitive) == 0) {
      popup.setCurrentIndex(i);
      break;
    }
}

QString ValueOf(const QComboBox& popup) {
  // Index 0 is the default row and -1 is no selection; both give the empty text, which stands for
  // no value of its own.
  return popup.currentIndex() < 1 ? QString() : popup.currentData().toString();
}

// Each pair holds the key of the localised caption and the value that is stored. The stored value
// does not depend on the program's language.
const std::vector<std::pair<const char*, const char*>> kRobotsIndex = {{"MetaTagsAddPageToSearchIndexYes", "index"},
                                                                       {"MetaTagsAddPageToSearchIndexNo", "noindex"}};
const std::vector<std::pair<const char*, const char*>> kRobotsFollow = {{"MetaTagsAddLinkedPagesYes", "follow"},
                                                                        {"MetaTagsAddLinkedPagesNo", "nofollow"}};
// The captions speak of months, but the stored values are in days: two months are kept as "60
// days".
const std::vector<std::pair<const char*, const char*>> kRevisit = {{"MetaTagsUpdateEntryEvery7Days", "7 days"},
                                                                   {"MetaTagsUpdateEntryEvery14Days", "14 days"},
                                                                   {"MetaTagsUpdateEntryEvery1Month", "30 days"},
                                                                   {"MetaTagsUpdateEntryEvery2Months", "60 days"},
                                                                   {"MetaTagsUpdateEntryEvery3Months", "90 days"}};
}  // namespace

winEditMetaTags::winEditMetaTags(QWidget* parent) : claDialogWindow(parent) {
  setWindowTitle(QStringLiteral("Meta Tags"));
  setMinimumSize(600, 300);
  setMaximumSize(32000, 32000);
  setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint | Qt::CustomizeWindowHint);
  resize(701, 738);

  TabPanel1 = Make<QTabWidget>(this, "TabPanel1", QRect(20, 0, 661, 693));
  auto* page1 = new QWidget;
  auto* page2 = new QWidget;
  // addTab makes the tab widget the owner of the page, which was created without a parent.
  TabPanel1->addTab(page1, Text("MetaTagsTabDescription"));
  TabPanel1->addTab(page2, Text("MetaTagsTabIconPreviewPicture"));

  // The first page. The keyboard goes through the fields in the order they are made (the labels
  // and cue labels take no focus); an editable combo box is made editable at once, so that its
  // line edit follows it.
  popLanguage = Make<QComboBox>(page1, "popLanguage", QRect(194, 45, 289, 20));
  txtAuthor = Make<QLineEdit>(page1, "txtAuthor", QRect(194, 76, 469, 22));
  txtPublisher = Make<QLineEdit>(page1, "txtPublisher", QRect(194, 110, 469, 22));
  txtCopyright = Make<QLineEdit>(page1, "txtCopyright", QRect(194, 144, 469, 22));
  txtKeywords = Make<claTextAreaDisallowNewLine>(page1, "txtKeywords", QRect(194, 177, 469, 82));
  txtTitle = Make<QLineEdit>(page1, "txtTitle", QRect(194, 271, 469, 22));
  txtDescription = Make<claTextAreaDisallowNewLine>(page1, "txtDescription", QRect(194, 304, 469, 82));
  comAudience = Make<QComboBox>(page1, "comAudience", QRect(194, 398, 469, 20));
  comAudience->setEditable(true);
  comPageTopic = Make<QComboBox>(page1, "comPageTopic", QRect(194, 429, 469, 20));
  comPageTopic->setEditable(true);
  popRobotsIndex = Make<QComboBox>(page1, "popRobotsIndex", QRect(463, 494, 200, 20));
  popRobotsFollow = Make<QComboBox>(page1, "popRobotsFollow", QRect(463, 526, 200, 20));
  popRevisit = Make<QComboBox>(page1, "popRevisit", QRect(463, 559, 200, 20));
  txtTags = Make<QPlainTextEdit>(page1, "txtTags", QRect(40, 616, 623, 57));
  Caption(page1, "Label14", QRect(194, 527, 257, 20), "MetaTagsAddLinkedPages");
  Caption(page1, "Label13", QRect(194, 494, 257, 20), "MetaTagsAddPageToSearchIndex");
  Caption(page1, "Label12", QRect(40, 272, 142, 20), "MetaTagsPageTitle");
  // The cue label is a child of its field but its rectangle is still in dialog coordinates, like
  // those of the other controls.
  labPageTopicCue = Make<claCueLabel>(comPageTopic, "labPageTopicCue", QRect(197, 429, 447, 20));
  labAudienceCue = Make<claCueLabel>(comAudience, "labAudienceCue", QRect(197, 398, 447, 20));
  Caption(page1, "Label11", QRect(40, 430, 142, 20), "MetaTagsPageTopic");
  Caption(page1, "Label10", QRect(40, 398, 142, 20), "MetaTagsAudience");
  Caption(page1, "Label9", QRect(40, 591, 273, 20), "MetaTagsOtherMetaTags", true);
  Caption(page1, "Label8", QRect(194, 559, 257, 20), "MetaTagsUpdateEntryEvery");
  Caption(page1, "Label7", QRect(40, 462, 303, 20), "MetaTagsInformationForSearchEngines", true);
  Caption(page1, "Label6", QRect(40, 109, 142, 20), "MetaTagsPublisher");
  Caption(page1, "Label5", QRect(40, 145, 142, 20), "MetaTagsCopyright");
  Caption(page1, "Label4", QRect(40, 77, 142, 20), "MetaTagsAuthor");
  labDescriptionCue = Make<claCueLabel>(txtDescription, "labDescriptionCue", QRect(200, 304, 447, 76));
  Caption(page1, "Label3", QRect(40, 305, 142, 20), "MetaTagsDescription");
  labKeywordsCue = Make<claCueLabel>(txtKeywords, "labKeywordsCue", QRect(200, 177, 447, 76));
  Caption(page1, "Label2", QRect(40, 177, 121, 44), "MetaTagsKeywords", false, true);
  Caption(page1, "Label1", QRect(40, 46, 142, 20), "MetaTagsLanguage");

  // The second page.
  canIcon = Make<claIconCanvas>(page2, "canIcon", QRect(189, 46, 164, 164));
  cheHasColor = Make<QCheckBox>(page2, "cheHasColor", QRect(170, 238, 21, 20));
  canBackgroundColor = Make<claColorField>(page2, "canBackgroundColor", QRect(194, 237, 22, 22));
  txtBackgroundColor = Make<claColorEditField>(page2, "txtBackgroundColor", QRect(223, 237, 80, 22));
  canPreview = Make<claIconCanvas>(page2, "canPreview", QRect(189, 365, 304, 164));
  Caption(page2, "Label15", QRect(40, 46, 142, 20), "MetaTagsIcon");
  Caption(page2, "Label16", QRect(387, 46, 274, 164), "MetaTagsIconDescription", false, true);
  Caption(page2, "Label17", QRect(40, 238, 126, 20), "MetaTagsBackgroundColor");
  Caption(page2, "Label18", QRect(387, 237, 274, 77), "MetaTagsBackgroundColorDescription", false, true);
  Caption(page2, "Label19", QRect(40, 365, 142, 20), "MetaTagsPreviewPicture");
  Caption(page2, "Label20", QRect(194, 553, 457, 127), "MetaTagsPreviewPictureDescription", false, true);
  Separator1 = Make<QFrame>(page2, "Separator1", QRect(40, 317, 621, 20));
  Separator1->setFrameShape(QFrame::HLine);
  Separator1->setFrameShadow(QFrame::Sunken);

  // Captioned by the dialog base when it opens.
  pusOK = Make<claDialogButton>(this, "pusOK", QRect(601, 705, 80, 20));
  pusCancel = Make<claDialogButton>(this, "pusCancel", QRect(481, 705, 108, 20));
  pusOK->setDefault(true);
  pusOK->setAutoDefault(true);
  // With autoDefault off, Cancel does not take over the default role when it gets the focus, so
  // Enter stays with OK.
  pusCancel->setAutoDefault(false);

  // Suggestions: the rows only propose; the text is what counts. A combo box takes its first row
  // as its text when rows arrive, so the text is emptied again.
  for (QComboBox* combo : {comAudience, comPageTopic}) {
    // Pressing Enter in the field must not add the typed text to the suggestions.
    combo->setInsertPolicy(QComboBox::NoInsert);
    // An editable combo box comes with a completer that would extend typed text to a matching row;
    // without it the text stays as typed.
    combo->setCompleter(nullptr);
  }
  // Added ahead of the sorted suggestions, so this row stays on top whatever its text is in the
  // current language.
  comAudience->addItem(Text("MetaTagsAudienceAll"));
  comAudience->addItems(Suggestions(QStringLiteral("MetaTagsAudience")));
  comPageTopic->addItems(Suggestions(QStringLiteral("MetaTagsPageTopic")));
  for (QComboBox* combo : {comAudience, comPageTopic}) {
    combo->setCurrentIndex(-1);
    combo->setEditText(QString());
  }

  // Cue labels: empty until the filler names the project's values; a click focuses their field.
  const std::pair<claCueLabel*, QWidget*> cues[] = {{labPageTopicCue, comPageTopic},
                                                    {labAudienceCue, comAudience},
                                                    {labDescriptionCue, txtDescription},
                                                    {labKeywordsCue, txtKeywords}};
  for (const auto& [cue, field] : cues) {
    cue->setText(QString());
    cue->ParentControl = field;
  }
  labDescriptionCue->setWordWrap(true);
  labKeywordsCue->setWordWrap(true);
  labPageTopicCue->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  labAudienceCue->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  // The combo boxes report each text change, whether typed or set by Fill, so their cue labels
  // need no focus handling.
  connect(comPageTopic, &QComboBox::editTextChanged, this,
          [this](const QString& text) { labPageTopicCue->setVisible(text.isEmpty()); });
  connect(comAudience, &QComboBox::editTextChanged, this,
          [this](const QString& text) { labAudienceCue->setVisible(text.isEmpty()); });
  // The cue labels of the two text areas follow the focus instead; eventFilter shows and hides
  // them.
  txtDescription->installEventFilter(this);
  txtKeywords->installEventFilter(this);
  for (claTextAreaDisallowNewLine* area : {txtDescription, txtKeywords}) {
    area->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    area->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  }
  // Tab leaves this field for the next one, so the keyboard can pass through the page.
  txtTags->setTabChangesFocus(true);
  txtTags->setLineWrapMode(QPlainTextEdit::WidgetWidth);
  txtTags->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);

  // The colour pair follows each other; both work only while the box is ticked.
  canBackgroundColor->Field = txtBackgroundColor;
  txtBackgroundColor->Field = canBackgroundColor;
  // The pair is disabled directly because the box is already unticked: setChecked(false) below
  // changes nothing and emits no toggled signal.
  canBackgroundColor->setEnabled(false);
  canBackgroundColor->setFocusPolicy(Qt::NoFocus);
  txtBackgroundColor->setEnabled(false);
  cheHasColor->setVisible(false);
  cheHasColor->setChecked(false);
  connect(cheHasColor, &QCheckBox::toggled, this, [this](bool on) {
    canBackgroundColor->setEnabled(on);
    txtBackgroundColor->setEnabled(on);
  });

  // The two wells take different proportions: 512 by 512 is square, 1200 by 630 is about 1.9 to 1,
  // and their rectangles of 164 x 164 and 304 x 164 are shaped to match.
  canIcon->IconWidth = 512;
  canIcon->IconHeight = 512;
  canIcon->DefaultIcon = claControlPictures::Resource(QStringLiteral("picMetaTagsNoIcon.png"));
  canPreview->IconWidth = 1200;
  canPreview->IconHeight = 630;
  canPreview->DefaultIcon = claControlPictures::Resource(QStringLiteral("picMetaTagsNoPreviewImage.png"));
  for (claIconCanvas* well : {canIcon, canPreview}) well->setFocusPolicy(Qt::StrongFocus);
  // The wells' Edit commands while one has the focus: a modal dialog keeps the program's menu bar
  // from it, so the dialog offers the commands' keys itself.
  for (claIconCanvas* well : {canIcon, canPreview}) well->AddEditShortcuts();
  // Fill assigns the Icon fields directly and leaves these flags alone, so they stay false until a
  // well reports an action. Apply stores a picture only when its flag is set.
  connect(canIcon, &claIconCanvas::Action, this, [this] { IconChanged = true; });
  connect(canPreview, &claIconCanvas::Action, this, [this] { PreviewChanged = true; });


  // Any remembered index other than 1 opens the first page.
  TabPanel1->setCurrentIndex(RememberedTab == 1 ? 1 : 0);
}

winEditMetaTags::~winEditMetaTags() = default;

void winEditMetaTags::Event_Open() {
  setWindowTitle(Text("MetaTagsTitle"));
  SetActionButton(pusOK);
  SetCancelButton(pusCancel);
}

// The page is remembered on closing, whether the edit was confirmed or cancelled.
void winEditMetaTags::Event_Close() { RememberedTab = TabPanel1->currentIndex(); }

void winEditMetaTags::showEvent(QShowEvent* event) {
  // The base handles the event first, then the controls are placed, since the position of the
  // pages inside the tab widget is needed for that.
  claDialogWindow::showEvent(event);
  Arrange();
}

void winEditMetaTags::Arrange() {
  // The pages start below the tab bar, whose height is the style's; the places are the dialog's.
  for (QWidget* page : {TabPanel1->widget(0), TabPanel1->widget(1)}) page->ensurePolished();
  const QList<QWidget*> controls = findChildren<QWidget*>();
  for (QWidget* control : controls) {
    const QVariant place = control->property(kPlace);
    // Children without the property, such as the pages and the inner parts of combo boxes, are
    // left where Qt puts them.
    if (!place.isValid() || !control->parentWidget()) continue;
    // Subtracting the parent's origin turns dialog coordinates into parent coordinates. The
    // audience cue at (197, 398) sits in a combo box at (194, 398), so it lands at (3, 0) inside
    // it. Both use the same stored property, so running this again gives the same result.
    const QRect rect = place.toRect();
    // A field's cue label is placed after its field: its origin is the field's new place.
    control->setGeometry(QRect(rect.topLeft() - control->parentWidget()->mapTo(this, QPoint(0, 0)), rect.size()));
  }
}

bool winEditMetaTags::eventFilter(QObject* watched, QEvent* event) {
  // Pairs the watched text area with its cue label; any other object gives two null pointers and
  // is passed through untouched.
  const auto cueOf = [&]() -> std::pair<claTextAreaDisallowNewLine*, claCueLabel*> {
    if (watched == txtDescription) return {txtDescription, labDescriptionCue};
    if (watched == txtKeywords) return {txtKeywords, labKeywordsCue};
    return {nullptr, nullptr};
  };
  const auto [area, cue] = cueOf();
  if (area) {
    // The hint disappears as soon as the field is entered, even while it is empty, and returns on
    // leaving if nothing was typed.
    if (event->type() == QEvent::FocusIn) cue->setVisible(false);
    if (event->type() == QEvent::FocusOut) cue->setVisible(area->Text().isEmpty());
  }
  // The event is not consumed, so the text area still gets its focus change.
  return claDialogWindow::eventFilter(watched, event);
}

void winEditMetaTags::Fill(claMetaTags& tags) {
  // Dyn must not be null here; Edit tests it before calling.
  const claDynamicVariables& own = *tags.Dyn();
  // A null global means that these are the project's own tags, with nothing to inherit from. The
  // tests on global below separate the two cases.
  const claDynamicVariables* global = tags.GlobalTags ? tags.GlobalTags->Dyn() : nullptr;
  const auto ownText = [&](QStringView key) { return own.GetString(key); };
  const auto globalText = [&](QStringView key) { return global ? global->GetString(key) : QString(); };

  // The language: the code is each row's data, whatever its caption says.
  popLanguage->clear();
  const QString globalLanguage = globalText(u"MetaTagLanguage");
  const QString globalName = claMetaTags::GetMetatagLanguageDisplayName(globalLanguage);
  // The default row names the inherited language. If its code has no display name, the code itself
  // is shown; without an inherited language the row says that none is specified.
  popLanguage->addItem(global && !globalLanguage.isEmpty()
                           ? Multilingual::GetString(QStringLiteral("MetaTagsDefaultGlobal"),
                                                     globalName.isEmpty() ? globalLanguage : globalName)
                           : Text("MetaTagsLanguageNotSpecified"),
                       QString());
  popLanguage->insertSeparator(1);
  // Caption keys and codes are both numbered from 1, so the same n has to be used for the two.
  for (int n = 1; n <= claMetaTags::kLanguageCount; ++n)
    popLanguage->addItem(Multilingual::GetString(QStringLiteral("MetaTagsLanguage") + QString::number(n)),
                         claMetaTags::LanguageCode(n));
  popLanguage->setCurrentIndex(0);
  const QString language = ownText(u"MetaTagLanguage");
  // An empty own language skips the search and leaves the default row selected.
  for (int i = 2; i < popLanguage->count() && !language.isEmpty(); ++i)
    if (popLanguage->itemData(i).toString().compare(language, Qt::CaseInsensitive) == 0) {
      popLanguage->setCurrentIndex(i);
      break;
    }

  const std::pair<QLineEdit*, const char16_t*> lines[] = {{txtAuthor, u"MetaTagAuthor"},
                                                          {txtPublisher, u"MetaTagPublisher"},
                                                          {txtCopyright, u"MetaTagCopyright"},
                                                          {txtTitle, u"MetaTagTitle"}};
  for (const auto& [field, key] : lines) {
    field->setText(ownText(QStringView(key)));
    // Inherited text appears as a placeholder and not as content, so Apply reads the field as
    // empty and does not copy it into the page.
    if (global) field->setPlaceholderText(globalText(QStringView(key)));
  }
  txtKeywords->AssignText(ownText(u"MetaTagKeywords"));
  txtDescription->AssignText(ownText(u"MetaTagDescription"));
  // A changed text emits editTextChanged, which hides the cue label; with an empty text the label
  // stays visible.
  comAudience->setEditText(ownText(u"MetaTagAudience"));
  comPageTopic->setEditText(ownText(u"MetaTagPageTopic"));
  if (global) {
    labKeywordsCue->setText(globalText(u"MetaTagKeywords"));
    labDescriptionCue->setText(globalText(u"MetaTagDescription"));
    labAudienceCue->setText(globalText(u"MetaTagAudience"));
    labPageTopicCue->setText(globalText(u"MetaTagPageTopic"));
  }
  // Loading text brings no focus event, so the event filter does not run and the visibility is set
  // here.
  labKeywordsCue->setVisible(txtKeywords->Text().isEmpty());
  labDescriptionCue->setVisible(txtDescription->Text().isEmpty());

  FillValuePopup(*popRobotsIndex, kRobotsIndex, ownText(u"MetaTagRobotsIndex"), globalText(u"MetaTagRobotsIndex"),
                 &claMetaTags::GetMetatagRobotsIndexDisplayName);
  FillValuePopup(*popRobotsFollow, kRobotsFollow, ownText(u"MetaTagRobotsFollow"), globalText(u"MetaTagRobotsFollow"),
                 &claMetaTags::GetMetatagRobotsFollowDisplayName);
  FillValuePopup(*popRevisit, kRevisit, ownText(u"MetaTagRevisitAfter"), globalText(u"MetaTagRevisitAfter"),
                 &claMetaTags::GetMetatagRevisitAfterDisplayName);
  txtTags->setPlainText(ownText(u"MetaTagTags"));

  // The project always has a colour of its own: its box stays hidden and ticked, and OK stores
  // that; nothing is written before OK.
  cheHasColor->setVisible(global != nullptr);
  // Ticking the box also enables the colour pair through its toggled handler. For a page it
  // follows the stored switch, so an unticked page shows a disabled pair.
  cheHasColor->setChecked(!global || own.GetBool(u"MetaTagHasBackgroundColor"));
  const bool ownColour = !global || cheHasColor->isChecked();
  // An unticked page shows the project's colour. The branch that reads *global is reached only
  // when global is not null, since without it ownColour is true.
  canBackgroundColor->SetColor((ownColour ? own : *global).Value(u"MetaTagBackgroundColor").ToColor(), true);

  claProject* project = tags.Base();
  canIcon->Base = project;
  canPreview->Base = project;
  // A page without its own picture gets a null image here, and the well has DefaultIcon for that
  // case.
  canIcon->Icon = PictureOf(project, own.GetInt(u"MetaTagIcon"));
  canPreview->Icon = PictureOf(project, own.GetInt(u"MetaTagPreviewPicture"));
  if (global) {
    const QImage icon = PictureOf(project, global->GetInt(u"MetaTagIcon"));
    // The inherited picture replaces the stock one as default. It does not become Icon, so it is
    // not taken for the page's own picture.
    if (!icon.isNull()) canIcon->DefaultIcon = icon;
    const QImage preview = PictureOf(project, global->GetInt(u"MetaTagPreviewPicture"));
    if (!preview.isNull()) canPreview->DefaultIcon = preview;
  }
  update();
}

void winEditMetaTags::Apply(claMetaTags& tags) {
  claDynamicVariables& d = *tags.Dyn();
  claProject* project = tags.Base();
  // A snapshot of the controls under the keys they are stored by. It stays unchanged to the end of
  // the method, because the list of changes points into it.
  const std::pair<const char16_t*, claValue> shown[] = {
      {u"MetaTagLanguage", ValueOf(*popLanguage)},
      {u"MetaTagAuthor", txtAuthor->text()},
      {u"MetaTagPublisher", txtPublisher->text()},
      {u"MetaTagCopyright", txtCopyright->text()},
      {u"MetaTagKeywords", txtKeywords->Text()},
      {u"MetaTagTitle", txtTitle->text()},
      {u"MetaTagDescription", txtDescription->Text()},
      {u"MetaTagAudience", comAudience->currentText()},
      {u"MetaTagPageTopic", comPageTopic->currentText()},
      {u"MetaTagRobotsIndex", ValueOf(*popRobotsIndex)},
      {u"MetaTagRobotsFollow", ValueOf(*popRobotsFollow)},
      {u"MetaTagRevisitAfter", ValueOf(*popRevisit)},
      {u"MetaTagTags", txtTags->toPlainText()},
      {u"MetaTagBackgroundColor", canBackgroundColor->ColorValue},
      {u"MetaTagHasBackgroundColor", cheHasColor->isChecked()},
  };
  // A value counts as changed by what it means: an absent text is the empty one, an absent switch
  // is off, and an absent colour behind an unticked box is the site's, which the well shows.
  const bool ownColour = cheHasColor->isChecked();
  const auto holds = [&d, ownColour](QStringView key, const claValue& v) {
    if (!d.HasKey(key)) {
      if (v.IsColor()) return !ownColour;
      // An absent key therefore matches an unticked box or an empty field, and untouched fields do
      // not create keys.
      return v.IsBoolean() ? !v.ToBoolean() : v.IsString() && v.ToString().isEmpty();
    }
    const claValue held = d.Value(key);
    if (held == v) return true;
    // The store may hold the value in another type, so both sides are converted to the type the
    // control delivers before they are compared.
    if (v.IsBoolean()) return held.ToBoolean() == v.ToBoolean();
    if (v.IsColor()) return held.ToColor() == v.ToColor();
    return held.ToString() == v.ToString();
  };
  // Holds pointers to the snapshot's entries rather than copies of them.
  std::vector<const std::pair<const char16_t*, claValue>*> changed;
  for (const auto& entry : shown)
    if (!holds(QStringView(entry.first), entry.second)) changed.push_back(&entry);
  // Behind a hidden box (the site's own tags) the colour is always the store's own: the switch is
  // written with a change, but is none by itself.
  const auto implied = [this](const std::pair<const char16_t*, claValue>* entry) {
    return !cheHasColor->isVisibleTo(this) && QStringView(entry->first) == u"MetaTagHasBackgroundColor";
  };
  // OK without a change opens no step: the document stays unmodified and the redo tail is kept.
  if (std::all_of(changed.begin(), changed.end(), implied) && !IconChanged && !PreviewChanged) return;
  // Called once, after a change is certain and ahead of the first write, so the texts and both
  // pictures fall on the same side of it.
  if (project && project->UndoManager()) project->UndoManager()->StopStep(Text("UndoModification"));
  // Only differing values are written. A page field left alone keeps its key absent and goes on
  // inheriting from the project.
  for (const auto* entry : changed) d.SetValue(QStringView(entry->first), entry->second);

  // A changed well gives a new entry (the library reuses one of the same bytes), journaled in the
  // same step as the texts, so that an undo takes the whole edit back.
  const auto store = [&](const claIconCanvas& well, const char16_t* key, const char* stem, const char* format) {
    // An emptied well stores 0, which PictureOf reads as no picture.
    qint64 media = 0;
    if (!well.Icon.isNull() && project) {
      const QByteArray bytes = claGraphicsLibrary().PictureToBin(well.Icon, QString::fromLatin1(format));
      // The number is padded with zeros to five digits, so 42 gives "metaTagIcon00042.png". It
      // makes equal names unlikely but does not exclude them.
      const QString name = QString::fromLatin1(stem) +
                           QStringLiteral("%1").arg(QRandomGenerator::global()->bounded(100000), 5, 10, QChar(u'0')) +
                           u'.' + QString::fromLatin1(format);
      media = project->Media().InsertMedia(bytes, name, QImage(), QString());
    }
    // The tag holds the key of the media entry, not the picture itself.
    d.SetValue(QStringView(key), media);
  };
  // The format names both the encoding and the file extension: png for the icon, jpg for the
  // larger preview.
  if (IconChanged) store(*canIcon, u"MetaTagIcon", "metaTagIcon", "png");
  if (PreviewChanged) store(*canPreview, u"MetaTagPreviewPicture", "openGraphSitePreview", "jpg");
}

bool winEditMetaTags::Edit(claMetaTags& tags) {
  // Without a variable store there is nothing to show or change, and the caller gets the same
  // answer as after Cancel.
  if (!tags.Dyn()) return false;
  winEditMetaTags dialog;
  // Showing the dialog runs Arrange through showEvent, so the controls are in place before Fill
  // loads them.
  dialog.show();
  dialog.Fill(tags);
  const claDialogButton* pressed = dialog.ShowModal();
  // The result can be null, so it is tested before it is compared with the OK button that
  // Event_Open registered.
  const bool confirmed = pressed && pressed == dialog.ActionButton();
  // Apply reads the controls, so it runs before the dialog is closed. The answer is true after OK
  // even if Apply found nothing to write.
  if (confirmed) dialog.Apply(tags);
  dialog.close();
  return confirmed;
}
