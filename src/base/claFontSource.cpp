#include "claFontSource.h"

#include "claOutOfMemory.h"

#include <QHash>
#include <QMutex>
#include <algorithm>
#include <fontconfig/fontconfig.h>

namespace {
QString FcText(FcPattern* pattern, const char* object, int index = 0) {
  FcChar8* value = nullptr;
  if (FcPatternGetString(pattern, object, index, &value) != FcResultMatch || !value) return {};
  return QString::fromUtf8(reinterpret_cast<const char*>(value));
}

int FcInt(FcPattern* pattern, const char* object, int fallback) {
  int value = fallback;
  FcPatternGetInteger(pattern, object, 0, &value);
  return value;
}

// fontconfig's configuration is shared by the process; Qt reads it too, on the main thread.
QMutex gFontconfig;

// fontconfig crashes when an allocation fails while it reads its configuration (it frees a rule
// it never made), which a cap on the address space makes likely: it is read only while the
// process can still take this much more, and the work that needs the fonts ends as memory that
// ran out otherwise, with its reason and what to do: the machine refused, not the program's code.
constexpr size_t kFontconfigRoom = size_t(24) << 20;

class claFontconfigSource : public claFontSource {
 public:
  claFontconfigSource() {
    QMutexLocker lock(&gFontconfig);
    if (!claOutOfMemory::RoomFor(kFontconfigRoom)) claOutOfMemory::ThrowShort();
    FcInit();
    FcPattern* all = FcPatternCreate();
    FcObjectSet* objects = FcObjectSetBuild(FC_FAMILY, FC_STYLE, FC_POSTSCRIPT_NAME, FC_WEIGHT, FC_SLANT, nullptr);
    FcFontSet* fonts = FcFontList(nullptr, all, objects);
    struct Sorted {
      int weight;
      int slant;
      Face face;
    };
    QHash<QString, QList<Sorted>> faces;
    for (int i = 0; fonts && i < fonts->nfont; ++i) {
      FcPattern* font = fonts->fonts[i];
      const QString family = FcText(font, FC_FAMILY);
      const QString ps = FcText(font, FC_POSTSCRIPT_NAME);
      if (family.isEmpty() || ps.isEmpty()) continue;
      QList<Sorted>& list = faces[family];
      // One face per PostScript name: the same font installed twice is one face.
      if (std::any_of(list.cbegin(), list.cend(), [&](const Sorted& s) { return s.face.PostScriptName == ps; }))
        continue;
      list.append({FcInt(font, FC_WEIGHT, FC_WEIGHT_REGULAR), FcInt(font, FC_SLANT, FC_SLANT_ROMAN),
                   Face{ps, FcText(font, FC_STYLE)}});
    }
    if (fonts) FcFontSetDestroy(fonts);
    FcObjectSetDestroy(objects);
    FcPatternDestroy(all);
    for (auto it = faces.begin(); it != faces.end(); ++it) {
      std::sort(it->begin(), it->end(), [](const Sorted& a, const Sorted& b) {
        if (a.weight != b.weight) return a.weight < b.weight;
        if (a.slant != b.slant) return a.slant < b.slant;
        return a.face.Name < b.face.Name;
      });
      QList<Face>& out = mFaces[it.key()];
      for (const Sorted& s : *it) out.append(s.face);
      mFamilies.append(it.key());
    }
    std::sort(mFamilies.begin(), mFamilies.end(),
              [](const QString& a, const QString& b) { return a.compare(b, Qt::CaseInsensitive) < 0; });
  }

  QStringList Families() const override { return mFamilies; }

  std::optional<QString> FontForFamily(const QString& family) const override {
    QMutexLocker lock(&gFontconfig);
    FcPattern* pattern = FcPatternCreate();
    const QByteArray name = family.toUtf8();
    FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(name.constData()));
    FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result = FcResultNoMatch;
    FcPattern* match = FcFontMatch(nullptr, pattern, &result);
    FcPatternDestroy(pattern);
    if (!match) return std::nullopt;
    // fontconfig always finds something; only a font of this very family counts.
    std::optional<QString> ps;
    for (int i = 0;; ++i) {
      const QString matched = FcText(match, FC_FAMILY, i);
      if (matched.isEmpty()) break;
      if (matched.compare(family, Qt::CaseInsensitive) == 0) {
        const QString name = FcText(match, FC_POSTSCRIPT_NAME);
        if (!name.isEmpty()) ps = name;
        break;
      }
    }
    FcPatternDestroy(match);
    return ps;
  }

  QList<Face> Faces(const QString& family) const override { return mFaces.value(family); }

 private:
  QStringList mFamilies;
  QHash<QString, QList<Face>> mFaces;
};
}  // namespace

std::unique_ptr<claFontSource> claFontSource::System() { return std::make_unique<claFontconfigSource>(); }

namespace {
QStringList Listed(FcStrList* list) {
  QStringList paths;
  if (!list) return paths;
  while (FcChar8* path = FcStrListNext(list)) paths.append(QString::fromUtf8(reinterpret_cast<const char*>(path)));
  FcStrListDone(list);
  return paths;
}

claFontSource::Configuration ConfigurationOf(FcConfig* config) {
  return {Listed(FcConfigGetConfigFiles(config)), Listed(FcConfigGetConfigDirs(config)), Listed(FcConfigGetFontDirs(config)),
          Listed(FcConfigGetCacheDirs(config))};
}
}  // namespace

std::optional<claFontSource::Configuration> claFontSource::SystemConfiguration() {
  QMutexLocker lock(&gFontconfig);
  if (!claOutOfMemory::RoomFor(kFontconfigRoom)) return std::nullopt;
  FcConfig* config = FcConfigGetCurrent();
  if (!config) return std::nullopt;
  return ConfigurationOf(config);
}

std::optional<claFontSource::Configuration> claFontSource::ConfigurationNow() {
  QMutexLocker lock(&gFontconfig);
  if (!claOutOfMemory::RoomFor(kFontconfigRoom)) return std::nullopt;
  FcConfig* config = FcInitLoadConfig();
  if (!config) return std::nullopt;
  Configuration now = ConfigurationOf(config);
  FcConfigDestroy(config);
  return now;
}
