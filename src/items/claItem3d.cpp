/*
 * Implements the page item that shows a 3D model: its defaults, property rows, media use and
 * exported HTML. Nothing is rendered here; the editor view gets an icon, and the export writes a
 * div whose data attributes carry the settings, along with the script lines for the page header.
 * One model key and a numbered row of helper keys, each paired with a switch, run through
 * declaring, copying, counting, editing and exporting, so another media key would have to be added
 * in each of those places.
 */
#include "claItem3d.h"
#include "claPropertyTable.h"

#include "Multilingual.h"
#include "claBuiltInPicture.h"
#include "claCreateWebsite.h"
#include "claDynamicVariables.h"
#include "claFileTypes.h"
#include "claHtmlFile.h"
#include "claItemIcon.h"
#include "claMedia.h"
#include "claPage.h"
#include "claProject.h"
#include "claPropertySections.h"
#include "claStylesheets.h"
#include "claTextFile.h"
#include "claUsedMedia.h"

#include <QFileInfo>

namespace {
// A new item's box is filled black, where every other item starts unfilled: the two background
// keys come before the common ones, so the background part's own defaults leave them.
void Declare3d(claPropertyTable& t) {
  t.Add(u"HasBackgroundColor", true);
  t.Add(u"BackgroundColor", claColor(0, 0, 0));
  claPageItem::DeclareCommon(t);
  t.Add(u"3dFile", qint64(0));
  t.Add(u"Has3dFile", false);
  // Slots are numbered from 1, so the loops over them include kHelperSlots itself.
  for (int i = 1; i <= claItem3d::kHelperSlots; ++i) t.Add(claItem3d::HelperKey(i), qint64(0));
  t.Add(u"ModelX", qint64(0));
  t.Add(u"ModelY", qint64(0));
  t.Add(u"CameraZ", qint64(200));
  t.Add(u"AmbientLight", qint64(50));
  t.Add(u"HasSpotlight", true);
  t.Add(u"Spotlight", qint64(50));
  for (int i = 1; i <= claItem3d::kHelperSlots; ++i) t.Add(claItem3d::HasHelperKey(i), false);
  t.Add(u"3dRotation", true);
  t.Add(u"3dRotationSpeed", qint64(10));
  t.Add(u"3dRotationAxis", qint64(0));
  t.Add(u"3dRotationDirection", qint64(0));
  t.Add(u"Controls", true);
  t.Add(u"ControlsZoom", false);
}

// The text after the last "." of a file name, the whole name without one; lower case.
QString TypeOf(const QString& file) {
  // Without a dot lastIndexOf gives -1, and adding 1 starts at the beginning: "Chair.OBJ" gives
  // "obj", "chair" gives "chair".
  const QString name = QFileInfo(file).fileName();
  return name.mid(name.lastIndexOf(u'.') + 1).toLower();
}
}  // namespace

const claPropertyTable& claItem3d::Event_Table() const {
  // Static, so the table is built once and shared by the 3D items; its defaults therefore cannot
  // depend on a single item. It also keeps the returned reference valid after the call.
  static const claOwnerKind kind(&Declare3d);
  return kind.Table();
}

void claItem3d::Event_Construct() { SetType(QStringLiteral("3d")); }

std::unique_ptr<claPageItem> claItem3d::Event_Duplicate(claProject* project, claMedia* source, claMedia* target) {
  auto copy = claPageItem::New<claItem3d>(project, Dyn().Duplicate(project), 0);
  // Every slot is carried, switched on or not: the user may switch a slot on again in the copy.
  const auto remap = [&](const QString& key) {
    const qint64 media = Dyn().GetInt(key);
    // The id copied along with the other keys refers to the source library, so it is replaced by
    // the one DuplicateMedia answers for the target. Without a source the id is kept unchanged.
    copy->Dyn().Assign(key, source ? source->DuplicateMedia(target, media) : media);
  };
  remap(QStringLiteral("3dFile"));
  for (int i = 1; i <= kHelperSlots; ++i) remap(HelperKey(i));
  return copy;
}

void claItem3d::Event_Update(claGraphics& g, qint64 x, qint64 y, qint64 width, qint64 height, bool) {
  // Fetched at the first drawing and then reused for later ones.
  static const QImage icon = claBuiltInPicture(u"picToolIcon3d.png");
  claDrawItemIcon(g, icon, x, y, width, height);
}

void claItem3d::Event_UseMedia(claUsedMedia* used) {
  if (!used) return;
  // The switches are not consulted, in line with Event_Duplicate, which carries switched-off files
  // as well. An empty slot passes the id 0.
  used->Count(Dyn().GetInt(u"3dFile"));
  for (int i = 1; i <= kHelperSlots; ++i) used->Count(Dyn().GetInt(HelperKey(i)));
}

void claItem3d::Event_BuildPropertiesSelected(claPropertySections* properties) {
  using Kind = claPropertyRow::Kind;
  claDynamicVariables* d = &Dyn();
  claMedia* media = Base() ? &Base()->Media() : nullptr;
  claPropertyRows* section = properties->AddSection(Multilingual::GetString(QStringLiteral("3dProperty3d")));
  const auto row = [&](Kind kind, const char* caption, const QString& key = QString()) -> claPropertyRow& {
    return section->Append(claPropertyRow::Bound(kind, d, QString::fromLatin1(caption), key));
  };
  const auto file = [&](const char* caption, const QString& key, const QString& hasKey, const QString& types) {
    claPropertyRow& r = row(Kind::File, caption, key);
    r.media = media;
    r.fileTypes = types;
    r.checkboxKey = hasKey;
    r.project = Base();
    return &r;
  };
  // Filled takes both: the switch is on and a file has been chosen. A file whose switch is off
  // does not bring up the next row.
  const auto filled = [&](const QString& hasKey, const QString& key) { return d->GetBool(hasKey) && d->GetInt(key) > 0; };

  file("3dProperty3dFile", QStringLiteral("3dFile"), QStringLiteral("Has3dFile"), File3dTypes::All())->nonRetina = true;
  // Each helper row follows a filled predecessor: the filled rows and one empty row to fill next.
  QString previousHas = QStringLiteral("Has3dFile"), previous = QStringLiteral("3dFile");
  for (int i = 1; i <= kHelperSlots; ++i) {
    if (filled(previousHas, previous)) file("3dPropertyTextureFile", HelperKey(i), HasHelperKey(i), QString());
    // Moved on even when no row was added, so a slot is judged by its direct predecessor alone.
    // With the model filled and slot 1 empty, slot 1 gets a row and slot 2 does not.
    previousHas = HasHelperKey(i);
    previous = HelperKey(i);
  }
  const auto number = [&](const char* caption, const char* key) {
    row(Kind::Text, caption, QString::fromLatin1(key)).textType = claPropertyRow::TypeInteger;
  };
  const auto slider = [&](const char* caption, const char* key) -> claPropertyRow& {
    claPropertyRow& r = row(Kind::Slider, caption, QString::fromLatin1(key));
    r.maximum = 100;
    r.minimum = 0;
    return r;
  };
  // Only the switch is asked here, so these rows appear before a file has been chosen.
  if (d->GetBool(u"Has3dFile")) {
    number("3dPropertyXposition", "ModelX");
    number("3dPropertyYposition", "ModelY");
    number("3dPropertyCameraDistance", "CameraZ");
    section->AddSeperator();
    slider("3dPropertyAmbientBrightness", "AmbientLight");
    slider("3dPropertySpotlight", "Spotlight").checkboxKey = QStringLiteral("HasSpotlight");
  }
  section->AddSeperator();
  claPropertyRow& rotation = row(Kind::Popup, "3dPropertyRotation", QStringLiteral("3dRotationDirection"));
  // Event_Export writes this key's number into the page, so renumbering the choices would change
  // what existing items export. The same holds for the axis below.
  rotation.entries = {claPropertyPopupEntry::Choice(qint64(0), QStringLiteral("3dPropertyRotationClockwise")),
                      claPropertyPopupEntry::Choice(qint64(1), QStringLiteral("3dPropertyRotationAntiClockwise"))};
  rotation.checkboxKey = QStringLiteral("3dRotation");
  rotation.project = Base();
  if (d->GetBool(u"3dRotation")) {
    slider("3dPropertyRotationSpeed", "3dRotationSpeed");
    claPropertyRow& axis = row(Kind::Popup, "3dPropertyRotationAxis", QStringLiteral("3dRotationAxis"));
    axis.entries = {claPropertyPopupEntry::Choice(qint64(0), QStringLiteral("3dPropertyRotationAxisX")),
                    claPropertyPopupEntry::Choice(qint64(1), QStringLiteral("3dPropertyRotationAxisY")),
                    claPropertyPopupEntry::Choice(qint64(2), QStringLiteral("3dPropertyRotationAxisZ"))};
    section->AddSeperator();
  }
  row(Kind::Checkbox, "3dPropertyAllowMove", QStringLiteral("Controls")).project = Base();
  // Zooming depends on moving: with Controls off the row is hidden, and the export leaves the zoom
  // attribute out even if ControlsZoom is still true.
  if (d->GetBool(u"Controls")) row(Kind::Checkbox, "3dPropertyAllowZoom", QStringLiteral("ControlsZoom"));
}

void claItem3d::Event_Export(claHtmlFile& html, claCreateWebsite& website, qint64 width, qint64 height) {
  const claDynamicVariables& d = Dyn();
  // Requested before the early returns, so an item without a model asks for the viewer's folder
  // too.
  const QString viewer = website.RequireSupportResource(QLatin1String(kSupportFolder));
  if (!d.GetBool(u"Has3dFile") || !Base()) return;
  claMedia& media = Base()->Media();
  const QString mediaFolder = website.GetMediaFolder();
  const QString model = media.ExportMedia(mediaFolder, d.GetInt(u"3dFile"), &website);
  // Without an exported model neither script lines nor the div are written.
  if (model.isEmpty()) return;

  const QString pageFile = html.File ? html.File->OutputFile() : QString();
  // Either the HTML writer or the page can ask for absolute paths.
  const bool absolute =
      html.UseAbsolutePaths || (html.Page && html.Page->Dyn().Lookup(u"UseAbsolutePaths", false).ToBoolean());
  const auto address = [&](const QString& file) {
    return claCreateWebsite::GetHtmlAddressString(website.GetPathToFile(pageFile, file, absolute, true));
  };
  const auto script = [&](const char* name) {
    html.WriteHeaderLineOnce(QLatin1String("<script src=\"") + address(viewer + u'/' + QLatin1String(name)) +
                             QLatin1String("\"></script>"));
  };
  const QString type = TypeOf(model);
  // Classic scripts run in the order they are written. The controls and loaders attach themselves
  // to the THREE object, so three.min.js has to come first; script.js follows once the loader is
  // in place.
  script("three.min.js");
  script("OrbitControls.js");
  // The loader is chosen by the ending of the exported file, already in lower case.
  if (type == u"obj") script("OBJLoader.js");
  else if (type == u"dae") script("ColladaLoader.js");
  script("script.js");

  // Collects the attributes that depend on a switch. Each piece starts with a space, so the pieces
  // can be joined in any combination.
  QString optional;
  if (d.GetBool(u"3dRotation")) {
    optional += QLatin1String(" data-3dRotation data-3dRotationSpeed=\"") + QString::number(d.GetInt(u"3dRotationSpeed")) +
                QLatin1String("\" data-3dRotationAxis=\"") + QString::number(d.GetInt(u"3dRotationAxis")) +
                QLatin1String("\" data-3dRotationDirection=\"") + QString::number(d.GetInt(u"3dRotationDirection")) +
                u'"';
  }
  if (d.GetBool(u"Controls")) {
    optional += QLatin1String(" data-controls");
    if (d.GetBool(u"ControlsZoom")) optional += QLatin1String(" data-controlsZoom");
  }
  // A browser keeps only the first of several attributes of one name, so the second material file
  // and those after it are named "data-helperFile2" and so on.
  int materials = 0;
  for (int i = 1; i <= kHelperSlots; ++i) {
    if (!d.GetBool(HasHelperKey(i))) continue;
    // A helper whose entry is gone is left out; the model may still show without it.
    const QString helper = media.ExportMedia(mediaFolder, d.GetInt(HelperKey(i)), &website);
    // Only material files get an attribute. A helper of another type, such as a texture picture,
    // has already been exported by the line above and is merely not named in the div.
    if (helper.isEmpty() || TypeOf(helper) != u"mtl") continue;
    // Requested again for each material file, relying on WriteHeaderLineOnce not to repeat the
    // line.
    script("MTLLoader.js");
    ++materials;
    // The number counts the material files written, not the slots: a png followed by two mtl files
    // gives "data-helperFile" and "data-helperFile2".
    optional += QLatin1String(" data-helperFile") + (materials > 1 ? QString::number(materials) : QString()) +
                QLatin1String("=\"") + address(helper) + u'"';
  }
  // With the spotlight off the attribute is missing altogether, which the page can tell from a
  // strength of 0.
  if (d.GetBool(u"HasSpotlight"))
    optional += QLatin1String(" data-spotlight=\"") + QString::number(d.GetInt(u"Spotlight")) + u'"';

  const qint64 id = d.GetInt(u"Id");
  // The box size goes into the stylesheet, and the answer joins "item3d" in the div's class
  // attribute. The item's id also makes up data-item3dId, so id 12 gives "Item3d12".
  const QString size = website.Style->AddStyle(id, QStringLiteral("item3d"),
                                               QLatin1String("width:") + QString::number(width) + QLatin1String("px;\nheight:") +
                                                   QString::number(height) + QLatin1String("px;\n"));
  html.Write(QLatin1String("<div class=\"item3d ") + size + QLatin1String("\" data-src=\"") + address(model) +
             QLatin1String("\" data-item3dId=\"Item3d") + QString::number(id) + QLatin1String("\" data-modelX=\"") +
             QString::number(d.GetInt(u"ModelX")) + QLatin1String("\" data-modelY=\"") + QString::number(d.GetInt(u"ModelY")) +
             QLatin1String("\" data-cameraZ=\"") + QString::number(d.GetInt(u"CameraZ")) +
             QLatin1String("\" data-ambientLight=\"") + QString::number(d.GetInt(u"AmbientLight")) + QLatin1String("\" ") +
             optional + QLatin1String("></div>"));
}
